#!/bin/sh
# The compiler launcher: runs "$@" (ccache, the compiler and its arguments).
# A precompiled header is compiled from scratch: GCC would otherwise read the
# old one it replaces, and ccache would key the new one by the old one's
# bytes, which a checkout in another folder never has (the compiled header
# differs from build to build, and every source that uses it is keyed by it).
prev=
for a in "$@"; do
  if [ "$prev" = "-o" ]; then
    case "$a" in *.gch) rm -f "$a" ;; esac
  fi
  prev=$a
done
exec "$@"
