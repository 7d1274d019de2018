#!/bin/sh
# Makes a throw-away CA and certificates for loopback servers in folder $1:
#   ca.pem                      the CA the client is told to trust
#   server.pem, server.key      for 127.0.0.1 and localhost, signed by that CA
#   foreign.pem, foreign.key    for the same names, signed by a CA the client does not know
set -eu
cd "$1"
ext="subjectAltName=IP:127.0.0.1,DNS:localhost"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=Test CA" 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -keyout other-ca.key -out other-ca.pem -days 2 -subj "/CN=Test CA" 2>/dev/null
for pair in server:ca foreign:other-ca; do
    name=${pair%%:*}
    issuer=${pair#*:}
    openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "/CN=localhost" 2>/dev/null
    printf '%s\n' "$ext" >"$name.ext"
    openssl x509 -req -in "$name.csr" -CA "$issuer.pem" -CAkey "$issuer.key" -CAcreateserial -out "$name.pem" \
        -days 2 -extfile "$name.ext" 2>/dev/null
done
