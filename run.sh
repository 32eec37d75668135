#!/usr/bin/env bash
# Builds the product (Release, in build/) and runs it from build/bin: orv-service with its
# database (it hosts the kernel extension on the simulated driver framework), the notifier,
# then the settings application, and plugs a couple of simulated devices so the road can be
# seen at once. Without a display it says so and runs them under Xvfb.
# Closing the settings window or pressing Ctrl-C stops everything this script started.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
orv_install_packages

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DORV_BUILD_BENCH=OFF
cmake --build "$build" -j "$(orv_jobs)"

bin=$PWD/$build/bin
state=${XDG_STATE_HOME:-$HOME/.local/state}/orvane-velmo
db=$state/service.db
service_socket=/tmp/orv-zc239fd3
# The applications' servers, for the user at the console: they should be up before the
# devices are plugged, or they miss the service's messages.
console_uid=$(stat -c %u /dev/console 2>/dev/null || id -u)
console_socket=/tmp/orv-zc23.s$console_uid
notifier_socket=/tmp/orv-zc23.n$console_uid
settings_app=./OrvaneVelmo.app/Contents/MacOS/OrvaneVelmo
notifier_app=./OrvVelmoNotifier.app/Contents/MacOS/OrvVelmoNotifier

app_pid= notifier_pid= service_pid= xvfb_pid= display_file=

# Stops what we started, the settings application first: on closing it stores its window
# geometry and language through the service.
stop() {
    local pid
    for pid in "$app_pid" "$notifier_pid" "$service_pid" "$xvfb_pid"; do
        [ -n "$pid" ] || continue
        if kill -0 "$pid" 2>/dev/null; then
            kill -TERM "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    [ -z "$display_file" ] || rm -f "$display_file"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# Each program in a process group of its own: Ctrl-C reaches only this script, which then
# stops them in order.
set -m

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display (DISPLAY is not set): running under Xvfb, so the windows are not visible."
    display_file=$(mktemp)
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$display_file" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$display_file" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$display_file" ]; then
        echo "Xvfb did not start." >&2
        exit 1
    fi
    export DISPLAY=":$(head -n 1 "$display_file")"
    echo "Xvfb is display $DISPLAY."
fi

# orv-service takes over a socket file left by a crashed run and refuses to start beside a
# live one; a new socket file (inode) tells that ours listens.
socket_inode() { stat -c '%i %z' "$service_socket" 2>/dev/null || true; }
previous_inode=$(socket_inode)
"$bin/orv-service" --db "$db" &
service_pid=$!
for _ in $(seq 100); do
    if ! kill -0 "$service_pid" 2>/dev/null; then
        wait "$service_pid" || true
        service_pid=
        break
    fi
    inode=$(socket_inode)
    [ -n "$inode" ] && [ "$inode" != "$previous_inode" ] && break
    sleep 0.1
done
if [ -z "$service_pid" ]; then
    if [ -S "$service_socket" ]; then
        echo "Another orv-service already listens on $service_socket; using it."
    else
        echo "orv-service did not start (see its message above)." >&2
        exit 1
    fi
elif [ "$(socket_inode)" = "$previous_inode" ]; then
    echo "orv-service does not listen on $service_socket." >&2
    exit 1
fi

# The programs start each other by bundle paths relative to build/bin.
cd "$bin"
"$notifier_app" &
notifier_pid=$!

"$settings_app" "$@" &
app_pid=$!

# A couple of simulated devices: a USB stick and a FireWire disk. Until rights are set every
# class is denied, so the notifier warns of them and the Devices page shows them blocked;
# allow one there and its volume "mounts" (orv-servicectl ... volumes).
seed_devices() {
    local ctl=("$bin/orv-servicectl" --db "$db")
    "${ctl[@]}" plug usb-stick vendor-id=0x1d50 product-id=0x6a2b serial=QX7700A1 \
        vendor-name=Korvane "product-name=FlashKey 8" size=64m label=KORVANE >/dev/null &&
        "${ctl[@]}" plug firewire-disk size=32m label=BACKUP >/dev/null
}
for _ in $(seq 100); do
    [ -S "$console_socket" ] && [ -S "$notifier_socket" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then
    if seed_devices; then
        echo "Plugged a simulated USB stick and a FireWire disk. More with:"
        echo "  $bin/orv-servicectl --db $db plug usb-stick serial=MY-STICK"
        echo "  $bin/orv-servicectl --db $db devices | volumes | write-test TAG | unplug TAG"
    else
        echo "Could not plug the simulated devices (is the running orv-service using $db?)."
    fi
fi

# The settings application ends with 255 whichever way it is closed.
wait "$app_pid" || true
app_pid=
