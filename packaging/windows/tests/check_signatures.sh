#!/bin/sh
# The Windows files' signatures, as osslsigncode verifies them:
#   check_signatures.sh signed <osslsigncode> <certificate.pem> <file>...
#     each file carries a valid SHA-256 signature by that certificate;
#   check_signatures.sh unsigned <osslsigncode> <file>...
#     no file carries any (a build given no certificate signs nothing).
set -eu
mode=$1 osslsigncode=$2
shift 2
status=0
if [ "$mode" = signed ]; then
  certificate=$1
  shift
fi
for file in "$@"; do
  name=$(basename "$file")
  if [ "$mode" = signed ]; then
    out=$("$osslsigncode" verify -CAfile "$certificate" -in "$file" 2>&1) || {
      echo "FAIL: $name: $out" >&2
      status=1
      continue
    }
    printf '%s\n' "$out" | grep -q "Message digest algorithm *: SHA256" ||
      { echo "FAIL: $name is not signed with SHA-256" >&2; status=1; }
    printf '%s\n' "$out" | grep -q "Signature verification: ok" ||
      { echo "FAIL: $name: $out" >&2; status=1; }
  elif "$osslsigncode" verify -in "$file" >/dev/null 2>&1; then
    echo "FAIL: $name is signed" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "$# files: $mode as expected"
exit "$status"
