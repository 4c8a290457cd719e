#!/bin/sh
# The example codec key and value marker: configuring with them warns,
# naming both settings; a Debian package and the MSI of them stop with that
# message unless STORECONFIG_EXAMPLE_SETTINGS says they are meant; a tree of
# a chain's own values neither warns nor stops. And storeconfig-cli
# --version shows the fingerprint the client's builders can work out from
# their values (never the values):
#   example_settings_test.sh <source folder> <storeconfig-cli> <codec key> <value marker>
set -eu
source=$1
cli=$2
key=$3
marker=$4
work=$(mktemp -d /tmp/storeconfig-settings.XXXXXX)
trap cleanup EXIT
. "$source/src/test_support/shell_helpers.sh"

# A tree of the whole project, configured only (nothing is built).
configure() {
  name=$1
  shift
  cmake -S "$source" -B "$work/$name" -G Ninja -DSTORECONFIG_BUILD_TESTS=OFF \
    -DSTORECONFIG_BUILD_BENCH=OFF "$@" >"$work/$name.log" 2>&1 ||
    fail "configuring $name: $(cat "$work/$name.log")"
  # CMake wraps a warning's lines: the text in one line.
  tr -s ' \n' '  ' <"$work/$name.log" >"$work/$name.text"
}
warned() { grep -q "Both must equal the values the store's client application is built with" "$work/$1.text"; }

echo "the example values"
configure example
warned example || fail "no warning for the example values: $(cat "$work/example.log")"
for named in STORECONFIG_CODEC_KEY STORECONFIG_VALUE_MARKER "client application"; do
  grep -q "$named" "$work/example.text" || fail "the warning does not name $named"
done
(cd "$work/example" && cpack -G DEB -B "$work/example-packages") >"$work/cpack.log" 2>&1 &&
  fail "cpack made packages of the example values"
grep -q "STORECONFIG_VALUE_MARKER" "$work/cpack.log" || fail "cpack says: $(cat "$work/cpack.log")"
! ls "$work"/example-packages/*.deb >/dev/null 2>&1 || fail "cpack left a package"

echo "the MSI of the example values"
cmake -DREFUSE="$work/example/packaging/refuse_example_settings.cmake" \
  -DOUTPUT="$work/storeconfig.msi" -P "$source/packaging/windows/build_msi.cmake" \
  >"$work/msi.log" 2>&1 && fail "the MSI script went on"
grep -q "STORECONFIG_CODEC_KEY" "$work/msi.log" || fail "the MSI script says: $(cat "$work/msi.log")"
[ ! -e "$work/storeconfig.msi" ] || fail "an MSI was made"

echo "the examples, meant"
configure meant -DSTORECONFIG_EXAMPLE_SETTINGS=ON
! warned meant || fail "a warning though the examples are meant"
[ ! -e "$work/meant/packaging/refuse_example_settings.cmake" ] || fail "packaging refused"

echo "a chain's own values"
configure own -DSTORECONFIG_CODEC_KEY=123 -DSTORECONFIG_VALUE_MARKER=ABCDEFGHIJ012345
! warned own || fail "a warning for a chain's own values"
[ ! -e "$work/own/packaging/refuse_example_settings.cmake" ] || fail "packaging refused"
echo "one example value of the two"
configure half -DSTORECONFIG_CODEC_KEY=123
warned half || fail "no warning for the example marker"
# Switched to a chain's values, the tree packages again.
configure half -DSTORECONFIG_VALUE_MARKER=ABCDEFGHIJ012345
! warned half || fail "a warning once both are the chain's"
[ ! -e "$work/half/packaging/refuse_example_settings.cmake" ] || fail "packaging still refused"

echo "the fingerprint"
expected=$(printf %s%s "$key" "$marker" | sha256sum | cut -c1-8)
version=$("$cli" --version)
case $version in
  "storeconfig-cli "*" (settings fingerprint $expected)") ;;
  *) fail "--version: $version (expected the fingerprint $expected)" ;;
esac
case $version in *"$marker"*) fail "--version shows the marker" ;; esac
echo "all passed"
