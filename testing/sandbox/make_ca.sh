#!/usr/bin/env bash
# Makes the certificates for loopback HTTPS tests.
#
# Usage: make_ca.sh OUTDIR
#
# Writes into OUTDIR (created when missing):
#   ca.pem, ca.key              a test certificate authority, trusted only where a test says so
#                               (see enter.sh --trust-ca)
#   server.pem, server.key      a server certificate issued by that authority for 127.0.0.1,
#                               localhost, cdn.jsdelivr.net, github.com and the hosts list's
#                               other addresses (fastly., gcore., testingcf.jsdelivr.net,
#                               raw.githubusercontent.com)
#   untrusted.pem, untrusted.key  a self-signed certificate for the same names, which no bundle
#                               trusts: the "untrusted certificate" case
# Existing files are replaced. Needs openssl; takes a second or two.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
out=$1
mkdir -p "$out"
cd "$out"

names="IP:127.0.0.1,DNS:localhost,DNS:cdn.jsdelivr.net,DNS:github.com"
names+=",DNS:fastly.jsdelivr.net,DNS:gcore.jsdelivr.net,DNS:testingcf.jsdelivr.net"
names+=",DNS:raw.githubusercontent.com"

cat >server.ext <<EXT
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=$names
EXT

openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 30 \
  -keyout ca.key -out ca.pem -subj "/CN=Hostwick Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

openssl req -newkey rsa:2048 -nodes -sha256 -keyout server.key -out server.csr \
  -subj "/CN=127.0.0.1" 2>/dev/null
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -sha256 -days 30 \
  -extfile server.ext -out server.pem 2>/dev/null

openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 30 \
  -keyout untrusted.key -out untrusted.pem -subj "/CN=127.0.0.1" \
  -addext "subjectAltName=$names" -addext "extendedKeyUsage=serverAuth" 2>/dev/null

rm -f server.csr server.ext ca.srl
openssl verify -CAfile ca.pem server.pem >/dev/null
