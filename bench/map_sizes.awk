# bench/map_sizes.awk MAP: the bytes each function (or, for data, each object
# file or library) puts into setup.exe, from lld's map, one line each:
# "<bytes> <name>". setup.exe is optimised as one whole program, so its code
# comes from one object; each function keeps an input section of its own
# (".text$<mangled name>"), and names are demangled where c++filt is found.
function hex(text,    value, i, digit) {
    value = 0
    text = tolower(text)
    for (i = 1; i <= length(text); i++) {
        digit = index("0123456789abcdef", substr(text, i, 1)) - 1
        value = value * 16 + digit
    }
    return value
}
# An input section's line: address, size, alignment, then "file:(section)".
NF == 4 && $4 ~ /:[(].*[)]$/ {
    size = hex($2)
    if (size == 0) next
    from = $4
    section = from; sub(/^.*:[(]/, "", section); sub(/[)]$/, "", section)
    file = from; sub(/:[(].*$/, "", file); sub(/^.*\//, "", file); sub(/[(].*$/, "", file)
    if (section ~ /^[.]bss/) next
    if (section ~ /^[.]text[$]/) {
        # LLVM marks the name as not to be decorated again (a \001 byte), and
        # i386 names carry one more underscore: c++filt reads "_Z..."
        name = substr(section, 7)
        while (substr(name, 1, 1) == "\001" || substr(name, 1, 1) == "_") name = substr(name, 2)
        name = "_" name
    }
    else name = file " " section
    bytes[name] += size
}
END { for (f in bytes) printf "%d %s\n", bytes[f], f }
