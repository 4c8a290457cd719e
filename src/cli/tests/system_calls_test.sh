#!/bin/sh
# What a run asks of the system, traced:
#   system_calls_test.sh <storeconfig-cli>
# - under a locale whose name spells its character set (C, POSIX, UTF-8),
#   no locale file and no alias list is read; under one that may speak
#   code page 936 (zh_CN.GBK, a name without its set), the locale is asked;
# - a set that changes a value reads config.ini once;
# - no command loads a converter module of the C library, code page 936
#   text in config.ini or not.
set -u
# LeakSanitizer cannot run under ptrace: the sanitized build traces without it.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/trace
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# Runs storeconfig-cli with the environment given, traced into $log.
traced() {
  env -i PATH=/usr/bin:/bin "$@" strace -f -qq -e trace=open,openat -o "$log" "$cli" --version \
    >/dev/null 2>&1 || fail "storeconfig-cli --version failed under $*"
}

# environment                          locale files read
for case in "LANG=C                        no" \
            "LANG=POSIX                    no" \
            "LANG=C.UTF-8                  no" \
            "LANG=en_US.UTF-8              no" \
            "LANG=zh_CN.utf8               no" \
            "LC_ALL=C.UTF-8 LANG=zh_CN.GBK no" \
            "LC_CTYPE=de_DE.utf-8@euro     no" \
            "LANG=zh_CN.GBK                yes" \
            "LANG=zh_CN                    yes"; do
  # shellcheck disable=SC2086
  set -- $case
  expected=$(eval echo "\${$#}")
  environment=$(echo "$case" | sed 's/ *[a-z]*$//')
  # shellcheck disable=SC2086
  traced $environment
  if grep -Eq 'locale\.alias|/usr/lib/locale/|locale-archive' "$log"; then read=yes; else read=no; fi
  [ "$read" = "$expected" ] || fail "$environment: locale files read: $read, expected $expected"
done

# A set that changes one value, in a folder of its own.
mkdir "$work/store"
(cd "$work/store" && "$cli" set UNITNAME=u DATABASEL=pos >/dev/null) || fail "the first set failed"
strace -qq -e trace=openat,read -o "$log" "$cli" set --dir "$work/store" DATABASEL=shop >/dev/null 2>&1 ||
  fail "the traced set failed"
# The opens of config.ini for reading that a read of its bytes follows.
reads=$(awk '/openat\(.*"config\.ini", O_RDONLY/ { fd = $NF; counted = 0; next }
             fd != "" && $0 ~ "^read\\(" fd "," && $NF + 0 > 0 && !counted { n++; counted = 1 }
             END { print n + 0 }' "$log")
[ "$reads" -eq 1 ] || fail "a set read config.ini $reads times, expected once"
grep -q "DATABASEL=shop" "$work/store/config.ini" || fail "the set did not change the value"

# The commands that read config.ini, on code page 936 text and on none.
(cd "$work/store" && "$cli" set UNITNAME=华东区 >/dev/null) || fail "the set of UNITNAME failed"
mkdir "$work/empty"
for dir in "$work/store" "$work/empty"; do
  for command in show "get UNITNAME" check "set STORENAME=南京路店"; do
    # shellcheck disable=SC2086
    strace -f -qq -e trace=open,openat -o "$log" "$cli" $command --dir "$dir" >/dev/null 2>&1
    if grep -q 'gconv' "$log"; then
      fail "$command in $dir loads a converter module: $(grep gconv "$log" | head -n 1)"
    fi
  done
done
grep -q "STORENAME=$(printf '\304\317\276\251\302\267\265\352')" "$work/store/config.ini" ||
  fail "the set did not write STORENAME in code page 936"

exit $failed
