#!/usr/bin/env bash
# The evidence pack of a 10-minute record with three events, as a user makes it with kovtool:
# without the clip against a plain copy plus sha256sum of the same record (best of five),
# with the clip against the overlay clip export alone (the part that dominates; one run each,
# as each takes a while); what signing and an RFC 3161 time stamp add (a throwaway CA and an
# `openssl ts -reply` authority on 127.0.0.1, best of five); `evidence verify` against
# `sha256sum -c` on the same pack (best of five). The record is in the page cache for every run.
# Usage: evidence_pack.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)  # relative or absolute
kovtool="$build/bin/kovtool"
dir=$(mktemp -d)
tsa_pid=""
trap '[ -n "$tsa_pid" ] && kill "$tsa_pid" 2>/dev/null; rm -rf "$dir"' EXIT
# A steady drive with an impact, a held braking and a bump.
"$kovtool" synth "$dir/ten.doz" --length 600 --calm --g-pulse 3000:y:3 \
  --g-pulse 9000:y:-0.6:15 --g-pulse 15000:z:0.7:4 >/dev/null
export KOV_DATA_DIR="$dir/data"
# The drive's own turns stay below this; the three events above pass it.
export KOV_EVENT_THRESHOLD_MG=500

run_ns() {  # wall time of one run of the command, in nanoseconds
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s%N)
  echo $(( t1 - t0 ))
}
best() {  # best of five; $1 is a command run before each (clean-up)
  local prep=$1 best=""
  shift
  for _ in 1 2 3 4 5; do
    eval "$prep"
    local t
    t=$(run_ns "$@")
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
copy_and_sum() { cp --reflink=never "$1" "$2" && sha256sum "$2" >/dev/null; }

cat "$dir/ten.doz" >/dev/null
events=$("$kovtool" events "$dir/ten.doz" | wc -l)
copy_ns=$(best 'rm -f "$dir/copy.doz"' copy_and_sum "$dir/ten.doz" "$dir/copy.doz")
pack_ns=$(best 'rm -rf "$dir/pack"' "$kovtool" evidence --no-clip --out "$dir/pack" "$dir/ten.doz")
rm -rf "$dir/pack"
clip_ns=$(run_ns "$kovtool" clip --overlay --out "$dir/clip.mp4" "$dir/ten.doz")
full_ns=$(run_ns "$kovtool" evidence --out "$dir/pack" "$dir/ten.doz")

# Signing and the time stamp: a throwaway CA, signer and authority.
pki="$dir/pki"
mkdir -p "$pki"
(
  cd "$pki"
  key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$1" 2>/dev/null; }
  key ca.key
  openssl req -x509 -new -key ca.key -out ca.crt -days 2 -subj "/CN=Bench CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign 2>/dev/null
  for who in signer tsa; do
    key $who.key
    openssl req -new -key $who.key -out $who.csr -subj "/CN=Bench $who" 2>/dev/null
  done
  printf 'keyUsage=critical,digitalSignature\n' > signer.ext
  printf 'keyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\n' > tsa.ext
  for who in signer tsa; do
    openssl x509 -req -in $who.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out $who.crt \
      -days 2 -extfile $who.ext 2>/dev/null
  done
  printf '[ tsa ]\ndefault_tsa = t\n[ t ]\nserial = ./serial\nsigner_cert = ./tsa.crt\ncerts = ./ca.crt\nsigner_key = ./tsa.key\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\ndigests = sha256\ness_cert_id_alg = sha256\n' > ts.cnf
  echo 01 > serial
  cat > tsa.py <<'PY'
import http.server, subprocess, os, sys
os.chdir(sys.argv[1])
class H(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        open('q.tsq', 'wb').write(self.rfile.read(int(self.headers['Content-Length'])))
        subprocess.run(['openssl', 'ts', '-reply', '-config', 'ts.cnf', '-queryfile', 'q.tsq',
                        '-out', 'r.tsr'], check=True, capture_output=True)
        r = open('r.tsr', 'rb').read()
        self.send_response(200)
        self.send_header('Content-Type', 'application/timestamp-reply')
        self.send_header('Content-Length', str(len(r)))
        self.end_headers()
        self.wfile.write(r)
    def log_message(self, *a): pass
s = http.server.HTTPServer(('127.0.0.1', 0), H)
open('port.tmp', 'w').write(str(s.server_address[1])); os.rename('port.tmp', 'port')
s.serve_forever()
PY
)
python3 "$pki/tsa.py" "$pki" &
tsa_pid=$!
while [ ! -f "$pki/port" ]; do sleep 0.05; done
tsa_url="http://127.0.0.1:$(cat "$pki/port")/"
sealed_ns=$(best 'rm -rf "$dir/pack"' "$kovtool" evidence --no-clip --out "$dir/pack" \
  --sign "$pki/signer.crt" --key "$pki/signer.key" --tsa "$tsa_url" "$dir/ten.doz")
"$kovtool" evidence verify "$dir/pack" --ca "$pki/ca.crt" --tsa-ca "$pki/ca.crt" >/dev/null
sums_ns=$(best ':' sh -c "cd '$dir/pack' && sha256sum -c --quiet SHA256SUMS")
verify_ns=$(best ':' "$kovtool" evidence verify "$dir/pack")
verify_ca_ns=$(best ':' "$kovtool" evidence verify "$dir/pack" --ca "$pki/ca.crt" --tsa-ca "$pki/ca.crt")
kill "$tsa_pid" 2>/dev/null || true
wait "$tsa_pid" 2>/dev/null || true
tsa_pid=""

echo "record_mb: $(( $(stat -c %s "$dir/ten.doz") / 1000000 ))"
echo "events: $events"
echo "copy_sha256sum_s: $(ratio "$copy_ns" 1e9)"
echo "evidence_no_clip_s: $(ratio "$pack_ns" 1e9)"
echo "evidence_no_clip_vs_copy_sha256sum: $(ratio "$pack_ns" "$copy_ns")"
echo "overlay_clip_s: $(ratio "$clip_ns" 1e9)"
echo "evidence_s: $(ratio "$full_ns" 1e9)"
echo "evidence_vs_overlay_clip: $(ratio "$full_ns" "$clip_ns")"
echo "evidence_signed_stamped_s: $(ratio "$sealed_ns" 1e9)"
echo "signing_and_time_stamp_add_s: $(ratio "$(( sealed_ns - pack_ns ))" 1e9)"
echo "sha256sum_c_s: $(ratio "$sums_ns" 1e9)"
echo "evidence_verify_s: $(ratio "$verify_ns" 1e9)"
echo "evidence_verify_vs_sha256sum_c: $(ratio "$verify_ns" "$sums_ns")"
echo "evidence_verify_with_ca_vs_sha256sum_c: $(ratio "$verify_ca_ns" "$sums_ns")"
