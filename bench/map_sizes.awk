# bench/map_sizes.awk MAP: the bytes each object file (or library) puts into
# setup.exe, summed over its input sections in the GNU ld map, one line each:
# "<bytes> <object>". .bss takes no room in the file and is left out.
function hex(text,    value, i, digit) {
    value = 0
    for (i = 3; i <= length(text); i++) {
        digit = index("0123456789abcdef", substr(text, i, 1)) - 1
        value = value * 16 + digit
    }
    return value
}
# Sums the input sections of a GNU ld map by the object they came from.
/^Linker script and memory map/ { in_map = 1; next }
!in_map { next }
/^[.][A-Za-z_]/ { top = $1 }
/^ / {
    n = NF
    if (n < 3 || $(n - 2) !~ /^0x[0-9a-f]+$/ || $(n - 1) !~ /^0x[0-9a-f]+$/ || $n ~ /^0x/) next
    if (top == ".bss" || top ~ /^[.]debug/) next
    size = hex($(n - 1))
    if (size == 0) next
    from = $n
    if (from ~ /objects[.]a[(]/) { sub(/^.*[(]/, "", from); sub(/[)]$/, "", from); sub(/[.]obj$/, "", from) }
    else if (from ~ /[.]a[(]/) { sub(/[(].*$/, "", from); sub(/^.*\//, "", from) }
    else { sub(/^.*CMakeFiles\/[^\/]*\.dir\//, "", from); sub(/\.obj$/, "", from); sub(/^\/.*\//, "", from) }
    bytes[from] += size
}
END { for (f in bytes) printf "%d %s\n", bytes[f], f }
