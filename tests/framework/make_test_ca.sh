#!/bin/sh
# Makes a throw-away CA, a server certificate for 127.0.0.1 signed by it, and a second CA that
# signed nothing, in the folder given as the only argument.
set -eu
d=$1
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$1" 2>/dev/null; }
key "$d/ca.key"
key "$d/other-ca.key"
key "$d/server.key"
openssl req -x509 -new -key "$d/ca.key" -out "$d/ca.pem" -days 2 -subj "/CN=Test CA" 2>/dev/null
openssl req -x509 -new -key "$d/other-ca.key" -out "$d/other-ca.pem" -days 2 -subj "/CN=Other Test CA" 2>/dev/null
openssl req -new -key "$d/server.key" -out "$d/server.csr" -subj "/CN=127.0.0.1" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$d/server.ext"
openssl x509 -req -in "$d/server.csr" -CA "$d/ca.pem" -CAkey "$d/ca.key" -CAcreateserial \
    -out "$d/server.pem" -days 2 -extfile "$d/server.ext" 2>/dev/null
