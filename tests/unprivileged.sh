#!/bin/sh
# Runs one test program so that it can never write into the product's folders on this machine.
#
# The storage layout puts root's files under /usr/local/velmora and a user's under $HOME/.velmora.
# As root, the test runs as the unprivileged user "nobody" with a fresh temporary HOME, so every
# storage path lands in a folder that is removed afterwards. Where "nobody" cannot reach the test
# program (a clone under /root, say), it runs as root in a private mount namespace with an empty
# tmpfs over /usr/local instead. As any other user, it only gets the temporary HOME.
set -u
home=$(mktemp -d /tmp/nozzle-test-home.XXXXXX) || exit 1
cleanup() { rm -rf "$home"; }
trap cleanup EXIT INT TERM
cd "$home" || exit 1

if [ "$(id -u)" -ne 0 ]; then
  HOME="$home" "$@"
  exit $?
fi

if setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$1" 2>/dev/null; then
  chown 65534:65534 "$home"
  setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all env HOME="$home" "$@"
  exit $?
fi

exec_in_namespace='mount -t tmpfs -o mode=0755 nozzle-test /usr/local && exec "$@"'
HOME="$home" unshare --mount --propagation private sh -c "$exec_in_namespace" sh "$@"
