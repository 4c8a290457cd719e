#!/bin/sh
# Builds the settings store, the core, storeconfig-cli.exe and storeconfig.exe
# for Windows with mingw-w64 and runs their suites under Wine (the window's
# end to end in an X server of its own), with the same build settings as
# the native build (the preset windows-cross):
#   run_windows_suite.sh <source folder> <build folder> <codec key> <value marker> \
#     <1 where the example settings are meant, as in the main tree>
# The files are signed with a throw-away certificate made for the run, as a
# chain signs them with its own: the suites run on the signed files.
set -eu
source=$1
build=$2
certificate=$build.signing
sh "$source/packaging/windows/tests/make_test_certificate.sh" "$certificate"
(cd "$source" && cmake --preset windows-cross -B "$build" \
  -DSTORECONFIG_CODEC_KEY="$3" -DSTORECONFIG_VALUE_MARKER="$4" \
  -DSTORECONFIG_EXAMPLE_SETTINGS="${5:-0}" \
  -DSTORECONFIG_SIGN_PKCS12="$certificate/signing.p12" \
  -DSTORECONFIG_SIGN_PASSWORD_FILE="$certificate/password" \
  -DSTORECONFIG_SIGN_VERIFY_PEM="$certificate/signing.pem") >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure
