#!/usr/bin/env bash
# Makes the certificates for loopback HTTPS tests.
#
# Usage: make_ca.sh OUTDIR
#
# Writes into OUTDIR (created when missing):
#   ca.pem, ca.key              a test certificate authority, trusted only where a test says so
#                               (see enter.sh --trust-ca)
#   server.pem, server.key      a server certificate issued by that authority for 127.0.0.1,
#                               localhost, github.com and the host of each of the hosts list's
#                               addresses, as the program names them
#                               (download/hosts_list_addresses.h, read by program_facts.py)
#   untrusted.pem, untrusted.key  a self-signed certificate for the same names, which no bundle
#                               trusts: the "untrusted certificate" case
# Existing files are replaced. Needs openssl; takes a second or two.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
out=$1
hosts=$(python3 "$(dirname "$0")/program_facts.py" list-hosts)
mkdir -p "$out"
cd "$out"

names="IP:127.0.0.1,DNS:localhost,DNS:github.com"
for host in $hosts; do names+=",DNS:$host"; done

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
