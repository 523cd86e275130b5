#!/usr/bin/env python3
"""pack-headers.py EXE: moves the PE headers of EXE to the end of its DOS
header, so that they fit the first 512 bytes of the file.

The linker writes a DOS header (64 bytes), a DOS program that prints "This
program cannot be run in DOS mode" (56 bytes), then the PE headers: with five
sections they end 16 bytes past 512, and the file alignment turns that into a
second block of 512 bytes. Here the DOS program lives in the DOS header's own
reserved bytes (a header of two paragraphs; the program exits with code 1),
the PE headers follow at offset 64 and end by 512, and every section moves
512 bytes nearer the start. Nothing else changes: the sections' addresses in
memory, the imports, resources and relocations stay as linked. A file whose
headers would not fit, that is signed or names debug data, is left as it is.
"""
import struct
import sys

FILE_ALIGNMENT_BLOCK = 0x200
NEW_PE_OFFSET = 0x40

# The DOS header: "MZ", 64 bytes in one page, a header of 2 paragraphs, the
# stack at 0:00B8, the program at 0:0000 of the load module (offset 0x20):
# mov ax, 4C01h; int 21h.
DOS_HEADER = bytearray(64)
DOS_HEADER[0:2] = b"MZ"
struct.pack_into("<13H", DOS_HEADER, 2,
                 64, 1, 0, 2, 0x10, 0xFFFF, 0, 0xB8, 0, 0, 0, 0x40, 0)
DOS_HEADER[0x20:0x25] = bytes([0xB8, 0x01, 0x4C, 0xCD, 0x21])
struct.pack_into("<I", DOS_HEADER, 0x3C, NEW_PE_OFFSET)


def main(path):
    data = bytearray(open(path, "rb").read())
    if data[0:2] != b"MZ":
        sys.exit(f"{path}: no DOS header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"{path}: no PE header at {pe:#x}")
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    headers_end = optional + optional_size + 40 * sections
    size_of_headers = struct.unpack_from("<I", data, optional + 60)[0]
    # The certificate table and the debug directory name file offsets.
    security = struct.unpack_from("<II", data, optional + 96 + 4 * 8)
    debug = struct.unpack_from("<II", data, optional + 96 + 6 * 8)
    new_end = headers_end - pe + NEW_PE_OFFSET
    if pe == NEW_PE_OFFSET or security != (0, 0) or debug != (0, 0) or \
            new_end > FILE_ALIGNMENT_BLOCK or size_of_headers <= FILE_ALIGNMENT_BLOCK:
        print(f"pack-headers: {path} left as it is")
        return
    saved = size_of_headers - FILE_ALIGNMENT_BLOCK
    headers = bytearray(FILE_ALIGNMENT_BLOCK)
    headers[0:64] = DOS_HEADER
    headers[NEW_PE_OFFSET:new_end] = data[pe:headers_end]
    optional = NEW_PE_OFFSET + 24
    struct.pack_into("<I", headers, optional + 60, FILE_ALIGNMENT_BLOCK)
    # The image's checksum covers the file; 0 is what the linker wrote.
    struct.pack_into("<I", headers, optional + 64, 0)
    table = optional + optional_size
    for index in range(sections):
        raw = table + 40 * index + 20
        pointer = struct.unpack_from("<I", headers, raw)[0]
        if pointer != 0:
            struct.pack_into("<I", headers, raw, pointer - saved)
    open(path, "wb").write(bytes(headers) + bytes(data[size_of_headers:]))
    print(f"pack-headers: {path} is {saved} bytes smaller")


if __name__ == "__main__":
    main(sys.argv[1])
