#!/usr/bin/env bash
# A private Firebird server for the tests: firebird_server.sh DIR PORT PASSWORD
# Lays out DIR as the server's own root (its configuration, a security database whose SYSDBA password
# is PASSWORD, its lock files) beside the installed server's libraries, then becomes the server,
# listening on 127.0.0.1:PORT. The installed service and its files are not used. Run as root, the
# server runs as the user "firebird" (which the package creates), never as root. The caller ends it
# with SIGTERM. isql-fb and the client library reach it as "localhost/PORT:<path>"; run with the
# environment this prints on its first line (FIREBIRD=... FIREBIRD_LOCK=...), isql-fb also opens
# files in DIR through the embedded engine.
set -euo pipefail
dir=$1
port=$2
password=$3
# The installed server's root (package firebird3.0-server-core).
root=$(dirname "$(ls -d /usr/lib/*/firebird/3.0/plugins | head -n1)")
mkdir -p "$dir/lock"
for entry in "$root"/*; do
    case $(basename "$entry") in
    intl | firebird.conf | databases.conf) ;;
    *) ln -sfn "$entry" "$dir/" ;;
    esac
done
# The character sets' module is found only as a real file below the root.
mkdir -p "$dir/intl"
cp "$root/intl/libfbintl.so" "$root/intl/fbintl.conf" "$dir/intl/"
: >"$dir/databases.conf"
cat >"$dir/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security.fdb
IpcName = brelv_test_$port
UdfAccess = None
CONF
export FIREBIRD=$dir FIREBIRD_LOCK=$dir/lock FIREBIRD_TMP=$dir
echo "FIREBIRD=$dir FIREBIRD_LOCK=$dir/lock FIREBIRD_TMP=$dir"
rm -f "$dir/security.fdb"
printf "create database '%s' user 'SYSDBA';\ncreate user SYSDBA password '%s';\ncommit;\nquit;\n" \
    "$dir/security.fdb" "$password" | isql-fb -q -b
if [ "$(id -u)" -eq 0 ]; then
    chown -R firebird:firebird "$dir"
    exec setpriv --reuid firebird --regid firebird --clear-groups /usr/sbin/firebird
fi
exec /usr/sbin/firebird
