# Sourced by the benchmarks that play whole games: `table` writes HiScores.dat into the current
# folder, a high-score table the game cannot beat, so that no name entry waits for typing.
table() {
    printf '\x05\x00\x00\x00' > HiScores.dat
    for score in 900000 800000 700000 600000 500000; do
        printf 'AAA' >> HiScores.dat
        head -c 125 /dev/zero >> HiScores.dat
        printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((score & 255)) $((score >> 8 & 255)) $((score >> 16 & 255)) $((score >> 24 & 255)))" >> HiScores.dat
    done
}
