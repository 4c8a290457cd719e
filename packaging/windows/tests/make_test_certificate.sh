#!/bin/sh
# A throw-away code-signing certificate for the test build, made anew each
# run: <folder>/signing.p12 (the certificate and its key), <folder>/password
# (its password, readable by its owner only) and <folder>/signing.pem (the
# certificate alone, to verify against).
#   make_test_certificate.sh <folder>
set -eu
folder=$1
rm -rf "$folder"
mkdir -p "$folder"
umask 077
openssl rand -hex 16 >"$folder/password"
openssl req -x509 -newkey rsa:2048 -sha256 -days 7 -nodes -subj "/CN=storeconfig test signing" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
  -keyout "$folder/key.pem" -out "$folder/signing.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$folder/key.pem" -in "$folder/signing.pem" \
  -passout "file:$folder/password" -out "$folder/signing.p12"
rm -f "$folder/key.pem"
