#!/usr/bin/env bash
# Signing as a vendor does it, with a throwaway certificate authority and
# code-signing certificate made now (openssl): the launcher of a Windows
# build is signed with osslsigncode and verified against that authority; the
# same file with one byte changed, and the signed file against another
# authority, must fail the verification. The signed launcher then runs one
# launch under Wine, with the test stand-in for Java as the program, and
# passes the stand-in's output and exit status on.
#
#   tests/release/signing.sh BUILD_DIR   (a build with launcher, child and e2e_driver)
#
# The Wine prefix is RELEASE_WINEPREFIX, by default BUILD_DIR/wineprefix.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$(cd "$1" && pwd)
name=$(sed -n 's/^LAUNCHER_NAME:[A-Z]*=//p' "$build/CMakeCache.txt")
for tool in openssl osslsigncode; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done
quiet cmake --build "$build" -j "$jobs" --target launcher child e2e_driver

work=$build/release-signing
rm -rf "$work"
mkdir -p "$work/app"
cd "$work"

# The authority, and a code-signing certificate that it issues.
quiet openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Throwaway Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout ca.key -out ca.pem
quiet openssl req -newkey rsa:2048 -nodes -subj "/CN=Throwaway Vendor" \
  -keyout vendor.key -out vendor.csr
printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature" \
  "extendedKeyUsage=codeSigning" >vendor.ext
quiet openssl x509 -req -in vendor.csr -CA ca.pem -CAkey ca.key -set_serial 1 -days 2 \
  -extfile vendor.ext -out vendor.pem
quiet openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Another CA" \
  -keyout other.key -out other.pem

signed=$work/app/$name.exe
quiet osslsigncode sign -certs vendor.pem -key vendor.key -h sha256 -n "Signing test" \
  -in "$build/bin/$name.exe" -out "$signed"
cmp -s "$build/bin/$name.exe" "$signed" && fail "signing left the file unchanged"
osslsigncode verify -CAfile ca.pem -in "$signed" >verify.log 2>&1 ||
  fail "verification of the signed launcher: $(tail -5 verify.log)"
grep -q "Signature verification: ok" verify.log || fail "no successful signature in verify.log"

# A changed byte of code and a foreign authority must both be refused.
PYTHONPATH=$release_root/tests/release python3 - "$signed" tampered.exe <<'PY' ||
import sys
import pe_file
data = bytearray(open(sys.argv[1], "rb").read())
text = next(raw for name, _, _, raw, _ in pe_file.PeFile(bytes(data)).sections if name == ".text")
data[text + 64] ^= 0xFF
open(sys.argv[2], "wb").write(data)
PY
  fail "could not write tampered.exe"
cmp -s "$signed" tampered.exe && fail "the byte was not changed"
osslsigncode verify -CAfile ca.pem -in tampered.exe >/dev/null 2>&1 &&
  fail "a changed byte passed the verification"
osslsigncode verify -CAfile other.pem -in "$signed" >/dev/null 2>&1 &&
  fail "the signature verified against another authority"

# One launch of the signed launcher; the stand-in says hello and ends with 42.
cp "$build/bin/child.exe" app/child.exe
app=$(winpath "$work/app")
conf=$app\\launcher.yaml
quoted=${app//\'/\'\'}  # inside single quotes, YAML doubles a quote
cat >app/launcher.yaml <<YAML
baseDir: '$quoted'
tavoApplication:
  javaExecutable: '$quoted\\child.exe'
  platformBootstrap: app.jar
  applicationArguments: [signed]
YAML
start_wine "${RELEASE_WINEPREFIX:-$build/wineprefix}"
run_driver "$build/bin/e2e_driver.exe" run --env "STANDIN_STDOUT=hello from Java" \
  --env STANDIN_EXIT=42 "$(winpath "$signed")" "$conf" || true
expect_file run.out "read conf $conf
run $app\\child.exe [-jar app.jar $app   signed]hello from Java" "output of the signed launcher"
expect_file run.err $'exit code 42 (0x0000002A)\n' "status of the signed launcher"
