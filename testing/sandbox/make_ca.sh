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
#   wrongname.pem, wrongname.key  issued by the test authority for other.example only
#   expired.pem, expired.key    issued by the test authority for the server's names, valid only
#                               in 2020
#   stranger.pem, stranger.key  issued for the server's names by another authority that no
#                               bundle trusts and whose certificate is not kept: a server sending
#                               it sends its leaf alone (a partial chain)
#   github.pem, github.key      issued by the test authority for the GitHub names of
#                               GITHUB_NAMES below: the servers of testing/sandbox/world.py
#   wildcard.pem, .key          issued by the test authority for *.jsdelivr.net alone
#   wildcard-tld.pem, .key      for *.net alone: a wildcard of a whole top-level domain
#   wildcard-com.pem, .key      for *.com alone, the same for github.com
#   wildcard-partial.pem, .key  for c*.jsdelivr.net alone: a wildcard inside a label
#   client-chain.pem, .key      the server's names, issued by an intermediate of the test
#                               authority whose extended key usage is client authentication
#                               only; the file holds the leaf, then that intermediate, so a
#                               server sends both
#   server-chain.pem, .key      the same through an intermediate for server and client
#                               authentication, as public ones are
#   plain-chain.pem, .key       the same through an intermediate with no extended key usage
#   api.pem, api.key            issued by the test authority for api.github.com only: a server
#                               of another GitHub name than the one asked
#   wildcard-inside.pem, .key   for a*.github.com alone: a wildcard inside a GitHub label
#   client-leaf.pem, .key       the server's names, issued by the test authority, its extended
#                               key usage client authentication only
#   common-name.pem, .key       subject CN=github.com, alternative names other.example only:
#                               the names match only in the common name
#   no-alt-names.pem, .key      subject CN=github.com and no alternative names at all
# Existing files are replaced. Needs openssl; takes about five seconds (a key for each).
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

# SUBJECT (default /CN=basename) and USAGE (default serverAuth) may be set for one call; empty
# subject-alt-names leaves the extension out.
issue() {  # basename subject-alt-names [openssl x509 options...]
  local name=$1 alt=$2
  shift 2
  if [ -n "$alt" ]; then
    sed "s/^subjectAltName=.*/subjectAltName=$alt/" server.ext
  else
    grep -v '^subjectAltName=' server.ext
  fi | sed "s/^extendedKeyUsage=.*/extendedKeyUsage=${USAGE:-serverAuth}/" >"$name.ext"
  openssl req -newkey rsa:2048 -nodes -sha256 -keyout "$name.key" -out "$name.csr" \
    -subj "${SUBJECT:-/CN=$name}" 2>/dev/null
  openssl x509 -req -in "$name.csr" -sha256 -days 30 -extfile "$name.ext" -out "$name.pem" "$@" \
    2>/dev/null
  rm -f "$name.csr" "$name.ext"
}
issue wrongname "DNS:other.example" -CA ca.pem -CAkey ca.key -CAcreateserial

# The names a GitHub page needs, and the others of the test lists.
GITHUB_NAMES="DNS:github.com,DNS:api.github.com,DNS:github.githubassets.com"
GITHUB_NAMES+=",DNS:avatars.githubusercontent.com,DNS:raw.githubusercontent.com"
GITHUB_NAMES+=",DNS:github.global.ssl.fastly.net,DNS:gist.github.com,DNS:codeload.github.com"
GITHUB_NAMES+=",DNS:objects.githubusercontent.com,DNS:collector.github.com"
# The GitHub Pages names of the long test lists.
GITHUB_NAMES+=",DNS:*.github.io"
issue github "$GITHUB_NAMES" -CA ca.pem -CAkey ca.key -CAcreateserial
issue api "DNS:api.github.com" -CA ca.pem -CAkey ca.key -CAcreateserial

issue wildcard "DNS:*.jsdelivr.net" -CA ca.pem -CAkey ca.key -CAcreateserial
issue wildcard-tld "DNS:*.net" -CA ca.pem -CAkey ca.key -CAcreateserial
issue wildcard-com "DNS:*.com" -CA ca.pem -CAkey ca.key -CAcreateserial
issue wildcard-partial "DNS:c*.jsdelivr.net" -CA ca.pem -CAkey ca.key -CAcreateserial
issue wildcard-inside "DNS:a*.github.com" -CA ca.pem -CAkey ca.key -CAcreateserial
USAGE=clientAuth issue client-leaf "$names" -CA ca.pem -CAkey ca.key -CAcreateserial
SUBJECT=/CN=github.com issue common-name "DNS:other.example" -CA ca.pem -CAkey ca.key \
  -CAcreateserial
SUBJECT=/CN=github.com issue no-alt-names "" -CA ca.pem -CAkey ca.key -CAcreateserial

chain() {  # basename [extended key usage of the intermediate]
  local name=$1 usage=${2:-}
  {
    echo "basicConstraints=critical,CA:TRUE,pathlen:0"
    echo "keyUsage=critical,keyCertSign,cRLSign"
    [ -n "$usage" ] && echo "extendedKeyUsage=$usage"
  } >"$name-ca.ext"
  openssl req -newkey rsa:2048 -nodes -sha256 -keyout "$name-ca.key" -out "$name-ca.csr" \
    -subj "/CN=Hostwick Test $name CA" 2>/dev/null
  openssl x509 -req -in "$name-ca.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -sha256 -days 30 \
    -extfile "$name-ca.ext" -out "$name-ca.pem" 2>/dev/null
  issue "$name" "$names" -CA "$name-ca.pem" -CAkey "$name-ca.key" -CAcreateserial
  cat "$name-ca.pem" >>"$name.pem"
  rm -f "$name-ca.key" "$name-ca.csr" "$name-ca.ext" "$name-ca.pem" "$name-ca.srl"
}
chain client-chain clientAuth
chain server-chain serverAuth,clientAuth
chain plain-chain

openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 30 \
  -keyout stranger-ca.key -out stranger-ca.pem -subj "/CN=Nobody's CA" \
  -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
issue stranger "$names" -CA stranger-ca.pem -CAkey stranger-ca.key -CAcreateserial
rm -f stranger-ca.pem stranger-ca.key stranger-ca.srl

# x509 -req cannot date a certificate in the past; the ca command can.
mkdir -p ca-issued
: >ca-index.txt
echo 01 >ca-serial
cat >ca.cnf <<CNF
[ca]
default_ca = test
[test]
database = ca-index.txt
new_certs_dir = ca-issued
serial = ca-serial
default_md = sha256
policy = anything
[anything]
commonName = supplied
CNF
openssl req -newkey rsa:2048 -nodes -sha256 -keyout expired.key -out expired.csr \
  -subj "/CN=expired" 2>/dev/null
openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in expired.csr -out expired.pem \
  -startdate 200101000000Z -enddate 201231000000Z -extfile server.ext -notext 2>/dev/null
rm -rf ca-issued ca-index.txt* ca-serial* ca.cnf expired.csr

rm -f server.csr server.ext ca.srl
openssl verify -CAfile ca.pem server.pem github.pem api.pem >/dev/null
