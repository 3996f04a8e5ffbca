#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A private print scheduler for the printing tests.
#   scheduler.sh start DIR   starts cupsd with its socket at DIR/sock and two
#                            queues whose "capture" backend writes each job's
#                            data and title into DIR/out: velomira-test
#                            (accepting and printing) and velomira-held
#                            (accepting, not printing: jobs wait there)
#   scheduler.sh start DIR empty
#                            starts one without any queue: no printer installed
#   scheduler.sh stop DIR    stops it
# Without cupsd, start leaves DIR/skip with the reason and succeeds, and the
# tests skip.
set -u
cmd=${1:-}; dir=${2:-}; queues=${3:-}
[ -n "$dir" ] || { echo "usage: $0 start|stop DIR [empty]" >&2; exit 2; }

stop() {
  if [ -f "$dir/cupsd.pid" ]; then
    kill "$(cat "$dir/cupsd.pid")" 2>/dev/null || true
    rm -f "$dir/cupsd.pid"
  fi
}

if [ "$cmd" = stop ]; then stop; exit 0; fi
[ "$cmd" = start ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }

stop
rm -rf "$dir"
mkdir -p "$dir"/{state,cache,spool,tmp,log,out,bin/backend,ppd}
cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
if [ ! -x "$cupsd" ] || [ ! -d /usr/lib/cups/daemon ]; then
  echo "cupsd is not installed (cups-daemon)" > "$dir/skip"
  exit 0
fi
for d in daemon filter notifier; do ln -s "/usr/lib/cups/$d" "$dir/bin/$d"; done
cat > "$dir/bin/backend/capture" <<'SH'
#!/bin/sh
# capture:DIR: writes the job's data to DIR/job-ID.pdf and its title to DIR/job-ID.title.
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Velomira test capture"'; exit 0; fi
out=${DEVICE_URI#capture:}
if [ $# -ge 6 ]; then cat "$6" > "$out/job-$1.part"; else cat > "$out/job-$1.part"; fi
printf '%s' "$3" > "$out/job-$1.title"
mv "$out/job-$1.part" "$out/job-$1.pdf"
exit 0
SH
chmod 755 "$dir/bin/backend/capture"

prefix=()
user=$(id -un); group=$(id -gn)
if [ "$(id -u)" = 0 ]; then
  # cupsd refuses to run its children as root; the scheduler runs as nobody.
  user=nobody; group=nogroup
  prefix=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
cat > "$dir/cupsd.conf" <<CONF
Listen $dir/sock
Browsing Off
LogLevel warn
WebInterface No
DefaultPaperSize A4
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
cat > "$dir/cups-files.conf" <<CONF
User $user
Group $group
SystemGroup $group
ServerRoot $dir
StateDir $dir/state
CacheDir $dir/cache
RequestRoot $dir/spool
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
DataDir /usr/share/cups
ServerBin $dir/bin
CONF
chmod 755 "$dir"
[ "$(id -u)" = 0 ] && chown -R nobody:nogroup "$dir"
"${prefix[@]}" "$cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" \
  > "$dir/log/cupsd.out" 2>&1 &
echo $! > "$dir/cupsd.pid"
export CUPS_SERVER="$dir/sock"
for _ in $(seq 1 100); do
  lpstat -r 2>/dev/null | grep -q 'is running' && break
  sleep 0.1
done
if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
  echo "cupsd did not start: $(tail -5 "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null | tr '\n' ' ')" > "$dir/skip"
  stop
  exit 0
fi
[ "$queues" = empty ] && exit 0
lpadmin -p velomira-test -E -v "capture:$dir/out" 2>>"$dir/log/lpadmin.out" &&
  lpadmin -p velomira-held -E -v "capture:$dir/out" 2>>"$dir/log/lpadmin.out" &&
  cupsdisable velomira-held &&
  lpadmin -d velomira-test ||
  { echo "the test queues could not be made: $(cat "$dir/log/lpadmin.out")" > "$dir/skip"; stop; exit 0; }
[ "$(id -u)" = 0 ] && chown -R nobody:nogroup "$dir/out"
exit 0
