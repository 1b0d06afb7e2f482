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
# and, for the address probe's servers (testing/sandbox/world.py), each issued for the GitHub
# names of GITHUB_NAMES below unless said otherwise:
#   github.pem, github.key      by the test CA: a good server
#   other-name.pem, .key        by the test CA, for other.example only: an address that has moved
#                               to someone else
#   expired.pem, .key           by the test CA, valid until the day before it was made
#   stranger.pem, .key          by a second CA that no bundle trusts, which the server does not
#                               send: a lone leaf from an unknown CA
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

# issue NAME SUBJECT_ALT_NAMES CA DAYS: NAME.pem and NAME.key, a server certificate from CA
# (ca or stranger-ca); DAYS -1 makes one that expired the day before.
issue() {
  local name=$1 alt=$2 ca=$3 days=$4 cn=${2%%,*}
  printf '%s\n' "basicConstraints=critical,CA:FALSE" \
    "keyUsage=critical,digitalSignature,keyEncipherment" "extendedKeyUsage=serverAuth" \
    "subjectAltName=$alt" >"$name.ext"
  openssl req -newkey rsa:2048 -nodes -sha256 -keyout "$name.key" -out "$name.csr" \
    -subj "/CN=${cn#DNS:}" 2>/dev/null
  openssl x509 -req -in "$name.csr" -CA "$ca.pem" -CAkey "$ca.key" -CAcreateserial -sha256 \
    -days "$days" -extfile "$name.ext" -out "$name.pem" 2>/dev/null
  rm -f "$name.csr" "$name.ext"
}

# The names a GitHub page needs, and the others of the test lists.
GITHUB_NAMES="DNS:github.com,DNS:api.github.com,DNS:github.githubassets.com"
GITHUB_NAMES+=",DNS:avatars.githubusercontent.com,DNS:raw.githubusercontent.com"
GITHUB_NAMES+=",DNS:github.global.ssl.fastly.net,DNS:gist.github.com,DNS:codeload.github.com"
GITHUB_NAMES+=",DNS:objects.githubusercontent.com,DNS:collector.github.com"

openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 30 \
  -keyout stranger-ca.key -out stranger-ca.pem -subj "/CN=Hostwick Stranger CA" \
  -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
issue github "$GITHUB_NAMES" ca 30
issue other-name "DNS:other.example" ca 30
issue expired "$GITHUB_NAMES" ca -1
issue stranger "$GITHUB_NAMES" stranger-ca 30
rm -f stranger-ca.key

rm -f server.csr server.ext ca.srl stranger-ca.srl
openssl verify -CAfile ca.pem server.pem github.pem other-name.pem >/dev/null
