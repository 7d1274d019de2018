#!/bin/sh
# pch-fingerprint.sh OUTPUT HEADER_DIR... -- FILE...
# Writes the fingerprint of a precompiled header that holds only system headers: the listed files'
# contents (the header list, the flags it was made with) and the name, size and time of every file
# under the header folders. ccache hashes this file in place of the precompiled header itself
# (CCACHE_PCH_EXTSUM), whose bytes hold the checkout's absolute paths: so an object compiled with the
# header in one clone is a cache hit in another, and any change of a system header still misses.
set -eu
output=$1
shift
dirs=
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    dirs="$dirs $1"
    shift
done
[ $# -gt 0 ] && shift
{
    cat "$@"
    # shellcheck disable=SC2086
    find $dirs -type f -printf '%p %s %T@\n' 2>/dev/null | LC_ALL=C sort
} | sha256sum >"$output.tmp"
mv "$output.tmp" "$output"
