#!/bin/sh
# Makes the update test fixtures with the openssl CLI: a throw-away Ed25519
# key pair (only the public half is kept), a second public key that signs
# nothing here, a small package, and signatures of its entry text for the
# x64 deb kind and for the archive entry. Run from this folder.
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

public_b64() {  # the last 32 bytes of the DER SubjectPublicKeyInfo are the key
  openssl pkey -in "$1" -pubout -outform DER | tail -c 32 | base64 -w0
}

openssl genpkey -algorithm ed25519 -out "$work/test.pem"
openssl genpkey -algorithm ed25519 -out "$work/other.pem"
public_b64 "$work/test.pem" > test_key.b64
public_b64 "$work/other.pem" > other_key.b64

printf 'kiv test package\n' > package.bin
digest=$(openssl dgst -sha256 -r package.bin | cut -d' ' -f1)
size=$(wc -c < package.bin | tr -d ' ')

sign() {  # $1: output, then the entry text's lines
  out=$1
  shift
  printf '%s\n' "$@" > "$work/text"
  openssl pkeyutl -sign -inkey "$work/test.pem" -rawin -in "$work/text" -out "$work/sig"
  base64 -w0 "$work/sig" > "$out"
}

sign package_deb.sig kiv-update-v1 platform=linux-x64-deb version=2.4.0 \
  "sha256=$digest" "size=$size"
sign package_archive.sig kiv-update-v1 version=2.4.0 "sha256=$digest" "size=$size"
