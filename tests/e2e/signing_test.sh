#!/bin/sh
# Signing setup.exe in the build, checked from the outside:
#
#   signing_test.sh <source dir> <work dir> <cmake> <generator> <build type>
#
# Makes a throwaway CA with a code-signing certificate (its PKCS#12 file under
# a random password kept in a file) and a time-stamp authority, all under
# <work dir>, configures a build tree of the project there with the signing
# settings, builds the setup target and checks what comes out: osslsigncode's
# verdict against the right CA and against others, that the password shows up
# nowhere, that a wrong password fails the build and leaves no setup.exe, and
# that the time stamp lands. Leaves the signed and time-stamped
# <work dir>/tree/setup.exe for the end-to-end run that follows.
set -u

src=${1:?source dir}
work=${2:?work dir}
cmake=${3:?cmake}
generator=${4:?generator}
build_type=${5:?build type}

keys=$work/keys
tree=$work/tree
setup=$tree/setup.exe
failures=0
tsa_pid=

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
die() {
    echo "FAIL: $*"
    exit 1
}
cleanup() {
    [ -n "$tsa_pid" ] && kill "$tsa_pid" 2>/dev/null
}
trap cleanup EXIT

# Exits the test at once when the command fails: the steps after it need it.
must() {
    "$@" >>"$keys/openssl.log" 2>&1 || die "$* (see $keys/openssl.log)"
}

rm -rf "$work"
mkdir -p "$keys"
cd "$keys" || die "no $keys"

# ----- the throwaway PKI --------------------------------------------------

# A root, and a second root with the same name but another key: verify must
# go by the key, not the name.
for ca in ca other-ca; do
    must openssl req -x509 -newkey rsa:2048 -nodes -keyout $ca.key -out $ca.pem -days 2 \
        -subj "/CN=Throwaway Test CA" -addext basicConstraints=critical,CA:true \
        -addext keyUsage=critical,keyCertSign,cRLSign
done
printf 'basicConstraints=CA:false\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' \
    >signer.ext
printf 'basicConstraints=CA:false\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\n' \
    >tsa.ext
for leaf in signer tsa; do
    must openssl req -newkey rsa:2048 -nodes -keyout $leaf.key -out $leaf.csr \
        -subj "/CN=Throwaway Test $leaf"
    must openssl x509 -req -in $leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
        -extfile $leaf.ext -out $leaf.pem
done
password=$(openssl rand -base64 24)
printf '%s\n' "$password" >password
must openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem \
    -out signer.p12 -passout file:password

cat >tsa.cnf <<EOF
[tsa]
default_tsa = tsa_config
[tsa_config]
serial = $keys/tsa.serial
signer_cert = $keys/tsa.pem
signer_key = $keys/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256
ess_cert_id_alg = sha256
EOF
echo 01 >tsa.serial
python3 "$src/tests/e2e/signing_tsa.py" "$keys/tsa.cnf" "$keys/tsa.port" >tsa.log 2>&1 &
tsa_pid=$!

# osslsigncode as the build runs it, with each command line logged: the
# password must not be on any of them.
cat >osslsigncode-logged <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$keys/osslsigncode-args.log"
exec osslsigncode "\$@"
EOF
chmod +x osslsigncode-logged

configure() {  # configure <tree> <generator> <log> <cmake options...>
    dir=$1 gen=$2 log=$3
    shift 3
    "$cmake" -S "$src" -B "$dir" -G "$gen" --toolchain "$src/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE="$build_type" "$@" >"$log" 2>&1
}
build() {  # build <tree> <log>: the setup target, every command shown
    "$cmake" --build "$1" --target setup --verbose >"$2" 2>&1
}
no_password_in() {  # no_password_in <what> <files or folders...>
    what=$1
    shift
    if grep -rlF -e "$password" "$@" >/dev/null 2>&1; then
        fail "the password appears in $what: $(grep -rlF -e "$password" "$@" | tr '\n' ' ')"
    fi
}
verify() {  # verify <setup.exe> <log> <options...>: osslsigncode's verdict
    file=$1 log=$2
    shift 2
    osslsigncode verify "$@" -in "$file" >"$log" 2>&1
}
expect_in() {  # expect_in <log> <text...>
    log=$1
    shift
    for text in "$@"; do
        grep -qF -e "$text" "$log" || fail "$(basename "$log") does not say \"$text\""
    done
}

# A wrong password fails the build, twice in a row, and leaves no setup.exe
# (signed or not) for anything to take; the right one then signs again.
wrong_password_fails() {  # wrong_password_fails <tree> <label>
    dir=$1 label=$2
    printf 'not-%s\n' "$password" >"$keys/password"
    for attempt in first second; do
        log=$work/$label-wrong-$attempt.log
        build "$dir" "$log" && fail "$label: the $attempt build with a wrong password succeeded"
        [ -e "$dir/setup.exe" ] &&
            fail "$label: the $attempt failed signing left setup.exe ($(stat -c %s "$dir/setup.exe") bytes)"
        [ -e "$dir/setup.exe.signed" ] && fail "$label: the $attempt failed signing left setup.exe.signed"
        tr -s ' \n' '  ' <"$log" | grep -q "signing .*setup.exe failed" ||  # CMake wraps it
            fail "$label: the failed build does not say that signing failed"
        no_password_in "$label's failed build output" "$log"
    done
    printf '%s\n' "$password" >"$keys/password"
    build "$dir" "$work/$label-again.log" || fail "$label: the build with the right password failed"
    verify "$dir/setup.exe" "$work/$label-verify-again.log" -CAfile "$keys/ca.pem" ||
        fail "$label: setup.exe signed after the failures does not verify"
}

# ----- one setting without the other -------------------------------------

for given in PKCS12 PASSWORD_FILE; do
    if [ $given = PKCS12 ]; then
        option=-DSETUP_SIGN_PKCS12=$keys/signer.p12 missing=PASSWORD_FILE
    else
        option=-DSETUP_SIGN_PASSWORD_FILE=$keys/password missing=PKCS12
    fi
    if configure "$work/only-$given" "$generator" "$work/only-$given.log" "$option"; then
        fail "configuring with only SETUP_SIGN_$given succeeded"
    elif ! tr -s ' \n' '  ' <"$work/only-$given.log" |  # CMake wraps its messages
         grep -q "SETUP_SIGN_$given is set, SETUP_SIGN_$missing is not"; then
        fail "configuring with only SETUP_SIGN_$given stopped without naming SETUP_SIGN_$missing:"
        cat "$work/only-$given.log"
    fi
done

# ----- a signed build -------------------------------------------------------

configure "$tree" "$generator" "$work/configure.log" -DSETUP_SIGN_PKCS12="$keys/signer.p12" \
    -DSETUP_SIGN_PASSWORD_FILE="$keys/password" -DSETUP_OSSLSIGNCODE="$keys/osslsigncode-logged" ||
    die "configuring with both settings failed: $(cat "$work/configure.log")"
build "$tree" "$work/build.log" || die "the signed build failed: $(tail -20 "$work/build.log")"
[ -f "$setup" ] || die "the build left no $setup"
[ -x "$setup" ] || fail "the signed setup.exe lost its run bits"
[ -e "$setup.signed" ] && fail "the build left $setup.signed behind"
no_password_in "the configure or build output" "$work/configure.log" "$work/build.log"
no_password_in "the build tree" "$tree"
no_password_in "osslsigncode's command line" "$keys/osslsigncode-args.log"
expect_in "$keys/osslsigncode-args.log" \
    "sign -pkcs12 $keys/signer.p12 -readpass $keys/password -h sha256" \
    "-n Corvalin Tessarin Backup Setup Launcher -in $setup -out "
grep -qF -e "-ts " "$keys/osslsigncode-args.log" && fail "signing without a time-stamp server asked for one"
echo "signed setup.exe: $(stat -c %s "$setup") bytes"

verify "$setup" "$work/verify.log" -CAfile "$keys/ca.pem" ||
    fail "osslsigncode verify with the signer's CA failed: $(cat "$work/verify.log")"
expect_in "$work/verify.log" "Subject: /CN=Throwaway Test signer" \
    "Text description: Corvalin Tessarin Backup Setup Launcher" \
    "Message digest algorithm  : SHA256" "Timestamp is not available"
# The check above can fail: an unknown root does not pass.
verify "$setup" "$work/verify-system.log" && fail "verify passed against the system's CAs"
verify "$setup" "$work/verify-other.log" -CAfile "$keys/other-ca.pem" &&
    fail "verify passed against another CA of the same name"

# The import check takes the signed file, as the tests do.
"$(dirname "$cmake")/ctest" --test-dir "$tree" -R '^setup_imports_only_system_dlls$' \
    >"$work/imports.log" 2>&1 ||
    fail "the import check fails on the signed setup.exe: $(cat "$work/imports.log")"

wrong_password_fails "$tree" "$(echo "$generator" | tr ' ' '-')"

# Ninja, unlike make, keeps the output of a step that failed: the signing
# step has to remove it itself. This tree finds osslsigncode on the PATH.
if command -v ninja >/dev/null 2>&1; then
    configure "$work/tree-ninja" Ninja "$work/configure-ninja.log" \
        -DSETUP_SIGN_PKCS12="$keys/signer.p12" -DSETUP_SIGN_PASSWORD_FILE="$keys/password" ||
        die "configuring for Ninja failed: $(cat "$work/configure-ninja.log")"
    build "$work/tree-ninja" "$work/build-ninja.log" ||
        die "the signed Ninja build failed: $(tail -20 "$work/build-ninja.log")"
    wrong_password_fails "$work/tree-ninja" Ninja
else
    fail "ninja is missing (scripts/install-deps installs ninja-build)"
fi

# ----- signing off, then on again with a time stamp ----------------------------

# Turned off, the next build links an unsigned setup.exe instead of keeping
# the signed one.
configure "$tree" "$generator" "$work/configure-off.log" -DSETUP_SIGN_PKCS12= \
    -DSETUP_SIGN_PASSWORD_FILE= || die "turning signing off failed: $(cat "$work/configure-off.log")"
build "$tree" "$work/build-off.log" || die "the unsigned build failed: $(tail -20 "$work/build-off.log")"
osslsigncode extract-signature -in "$setup" -out "$work/off.sig" >"$work/extract-off.log" 2>&1 &&
    fail "setup.exe is still signed after signing was turned off"


i=0
while [ ! -f tsa.port ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ -f tsa.port ] || die "the time-stamp authority did not start: $(cat tsa.log)"
url=http://127.0.0.1:$(cat tsa.port)/
configure "$tree" "$generator" "$work/configure-ts.log" -DSETUP_SIGN_PKCS12="$keys/signer.p12" \
    -DSETUP_SIGN_PASSWORD_FILE="$keys/password" -DSETUP_SIGN_TIMESTAMP_URL="$url" ||
    die "configuring with a time-stamp server failed: $(cat "$work/configure-ts.log")"
build "$tree" "$work/build-ts.log" || die "the time-stamped build failed: $(tail -20 "$work/build-ts.log")"
[ -x "$setup" ] || fail "the time-stamped setup.exe has no run bits"
no_password_in "the time-stamped build's output" "$work/configure-ts.log" "$work/build-ts.log"
no_password_in "osslsigncode's command line" "$keys/osslsigncode-args.log"
expect_in "$keys/osslsigncode-args.log" "-ts $url -in $setup"
verify "$setup" "$work/verify-ts.log" -CAfile "$keys/ca.pem" -TSA-CAfile "$keys/ca.pem" ||
    fail "osslsigncode verify of the time-stamped setup.exe failed: $(cat "$work/verify-ts.log")"
expect_in "$work/verify-ts.log" "Timestamp Server Signature verification: ok" \
    "Signature verification: ok" "Text description: Corvalin Tessarin Backup Setup Launcher"
echo "signed and time-stamped setup.exe: $(stat -c %s "$setup") bytes"

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed; logs in $work"
    exit 1
fi
echo "signing: all checks passed"
