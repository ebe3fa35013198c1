#!/usr/bin/env bash
# Builds the Debian package, installs it with apt (so that its declared
# dependencies are resolved), checks the installed files, starts the installed
# program headless as two normal users made for the purpose (each first start
# makes that user's own Config.ini and Py; the first user then installs a
# package from a local index into that Py and chooses a mirror, driven by the
# test build's installed_copy_gui_test when there is one) and as root (which
# must leave the users' files alone), and purges the package again together
# with whatever its installation brought in (never the users' files). Needs root (or sudo); apt changes the
# machine, and the script leaves it with the packages it found.
#   BUILD_DIR          a configured release build folder to reuse (default: build)
#   PACKAGE_BUILD_DIR  the release build folder made when BUILD_DIR is missing, a
#                      debug or a sanitizer build (default: build-package)
#   VX_INSTALLED_COPY_DRIVER  the test that drives the installed copy as a user
#                      (default: BUILD_DIR/tests/installed/installed_copy_gui_test)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
started=$SECONDS

# Where the package puts things (cmake/packaging.cmake, app/CMakeLists.txt).
prefix=/usr
run_dir=$prefix/lib/verdanex

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
apt_get() { DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -qq "$@"; }

fail() {
    echo "ci-package: FAIL: $*" >&2
    exit 1
}
step() { echo "-- [$((SECONDS - started)) s] $*"; }

# A build folder of this tree, not a debug or sanitizer build.
reusable() {
    local cache=$1/CMakeCache.txt
    [[ -f $cache ]] || return 1
    grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$cache" || return 1
    grep -q '^VX_SANITIZE:BOOL=ON' "$cache" && return 1
    grep -qE '^CMAKE_BUILD_TYPE:[A-Z]+=(Release|RelWithDebInfo|MinSizeRel)$' "$cache"
}

# The live processes of a session (procps may be missing on a fresh machine).
# A zombie has ended already; only its parent (init, for an orphan) has yet to
# collect it.
session_members() {
    local stat fields state sid
    for stat in /proc/[0-9]*/stat; do
        fields=$(cat "$stat" 2>/dev/null) || continue
        read -r state _ _ sid _ <<<"${fields##*) }"
        if [[ $sid == "$1" && $state != Z ]]; then
            echo "${fields%%) *}) $state"
        fi
    done
}

installed_packages() {
    dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 == "ii" { print $2 }' | sort
}

if dpkg-query -W -f='${Status}' verdanex 2>/dev/null | grep -qv 'not-installed'; then
    fail "verdanex is already on this machine; purge it first (apt-get purge verdanex)"
fi

build_dir=${BUILD_DIR:-$root/build}
if reusable "$build_dir"; then
    step "reusing the build folder $build_dir"
    BUILD_DIR=$build_dir "$root/scripts/setup.sh"
else
    build_dir=${PACKAGE_BUILD_DIR:-$root/build-package}
    step "release build in $build_dir"
    BUILD_DIR=$build_dir VX_CMAKE_ARGS="-DCMAKE_BUILD_TYPE=Release -DVX_WARNINGS_AS_ERRORS=ON \
-DVX_BUILD_TESTS=OFF -DVX_BUILD_BENCHMARKS=OFF" "$root/scripts/setup.sh"
fi

work=$(mktemp -d /tmp/verdanex-package.XXXXXX)
program_pid=
packages_before=
# Purges verdanex and whatever its installation brought in; does nothing once done.
purge_added() {
    [[ -n $packages_before ]] || return 0
    local added
    mapfile -t added < <(comm -13 "$packages_before" <(installed_packages) | grep -vx verdanex)
    if dpkg-query -W -f='${Status}' verdanex 2>/dev/null | grep -qv 'not-installed'; then
        added=(verdanex "${added[@]}")
    fi
    if ((${#added[@]})); then
        echo "   purging: ${added[*]}"
        apt_get purge -y "${added[@]}" >/dev/null
    fi
}
cleanup() {
    local status=$?
    if declare -F remove_users >/dev/null; then remove_users; fi
    if [[ -n $program_pid ]] && kill -0 "$program_pid" 2>/dev/null; then
        kill -KILL "$program_pid" 2>/dev/null || true
    fi
    purge_added || status=1
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT

step "building the package"
(cd "$build_dir" && cpack -G DEB -B "$work/deb" >"$work/cpack.log") || {
    cat "$work/cpack.log" >&2
    fail "cpack"
}
debs=("$work"/deb/verdanex_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one verdanex_*.deb, found: ${debs[*]}"
deb=${debs[0]}
echo "   $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
version=$(sed -n 's/^project(Verdanex VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[[ $(dpkg-deb -f "$deb" Package) == verdanex ]] || fail "package name"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "   Depends: $depends"
for wanted in python3 python3-venv python3-pip-whl fonts-wqy-microhei libqt6widgets6 libqt6qml6 \
    libcurl4; do
    grep -qE "(^|, )$wanted( |,|$)" <<<"$depends" || fail "Depends lacks $wanted"
done
# Config.ini and Py belong to the machine, not to the package.
if dpkg-deb -c "$deb" | grep -E "\.$run_dir/(Config\.ini|Py)"; then
    fail "the package ships files that postinst makes"
fi

step "installing it with apt"
chmod 755 "$work" "$work/deb"  # apt reads local packages as its own user
packages_before=$work/packages-before
installed_packages >"$packages_before"
apt_get install -y --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "apt-get install"
}

step "checking the installed files"
[[ -L $prefix/bin/verdanex ]] || fail "$prefix/bin/verdanex is no symlink"
[[ $(readlink "$prefix/bin/verdanex") == ../lib/verdanex/verdanex ]] || fail "symlink target"
[[ $(readlink -f "$prefix/bin/verdanex") == "$run_dir/verdanex" ]] || fail "symlink resolves elsewhere"
[[ -x $run_dir/verdanex ]] || fail "$run_dir/verdanex is not executable"
if ldd "$run_dir/verdanex" | grep 'not found'; then fail "libraries missing"; fi
desktop=$prefix/share/applications/verdanex.desktop
for line in Type=Application Name=Verdanex Exec=verdanex Icon=verdanex 'Categories=Development;'; do
    grep -qxF "$line" "$desktop" || fail "$desktop lacks $line"
done
grep -q '^Comment=.*[^ -~]' "$desktop" || fail "$desktop lacks its Chinese Comment"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
fi
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/verdanex.svg" || fail "icon"
cmp "$prefix/share/verdanex/Config.ini" "$root/app/Config.ini" || fail "shipped Config.ini"
# postinst's Config.ini is the shipped one, the seed of every user's own; no
# Python environment is made for root in the program's folder.
cmp "$run_dir/Config.ini" "$root/app/Config.ini" || fail "postinst's Config.ini"
[[ ! -e $run_dir/Py ]] || fail "postinst made $run_dir/Py"

# Normal users with home folders of their own, made here and removed again.
made_users=()
make_user() {
    useradd --create-home --home-dir "$work/home-$1" --shell /bin/sh "$1" ||
        fail "useradd $1"
    made_users+=("$1")
}
remove_users() {
    local user
    for user in "${made_users[@]}"; do
        userdel --remove "$user" 2>/dev/null || true
    done
    made_users=()
}

# Starts the installed program headless as USER (empty: as this script's
# user) with its home, waits until its environment check has loaded the list
# (pip.conf seeded and no command of the program left running), checks that it
# stays up, ends it with SIGTERM and checks that it exits 0 and that nothing it
# started outlives it.
run_program() {
    local user=$1 home runtime=$work/runtime-${1:-self}
    local as_user=()
    if [[ -n $user ]]; then
        home=$(getent passwd "$user" | cut -d: -f6)
        as_user=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups)
    else
        home=$work/home-self
        mkdir -p "$home"
    fi
    mkdir -p "$runtime"
    chmod 700 "$runtime"
    [[ -z $user ]] || chown "$user:$(id -gn "$user")" "$runtime"
    # A session of its own, so that every process it starts can be found afterwards.
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_RUNTIME_DIR="$runtime" \
        XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
        XDG_DATA_HOME="$home/.local/share" QT_QPA_PLATFORM=offscreen \
        PIP_DISABLE_PIP_VERSION_CHECK=1 \
        setsid "${as_user[@]}" verdanex </dev/null >"$work/program.log" 2>&1 &
    program_pid=$!
    # The first start makes Py (offline venv), then checks it: pip's
    # configuration is seeded once "python -V" has answered from Py.
    # Root's run has no Py beside the executable (the package makes none), so
    # it stops at the Py message: nothing to wait for.
    local pip_conf=$home/.config/pip/pip.conf waits=600
    [[ -n $user || $(id -u) -ne 0 ]] || waits=10
    for _ in $(seq "$waits"); do
        [[ -f $pip_conf ]] && break
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.2
    done
    if [[ -n $user ]]; then
        [[ -f $pip_conf ]] || fail "$user: the environment check did not reach pip ($pip_conf)"
        # The two pip lists of the check: done when only the program is left.
        for _ in $(seq 300); do
            [[ $(session_members "$program_pid" | wc -l) -le 1 ]] && break
            sleep 0.2
        done
    fi
    sleep 1
    if ! kill -0 "$program_pid" 2>/dev/null; then
        cat "$work/program.log" >&2
        fail "the program ended by itself"
    fi
    kill -TERM "$program_pid"
    for _ in $(seq 50); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.2
    done
    kill -0 "$program_pid" 2>/dev/null && fail "the program did not end on SIGTERM"
    local status=0
    wait "$program_pid" || status=$?
    if ((status != 0)); then
        cat "$work/program.log" >&2
        fail "the program exited with $status on SIGTERM"
    fi
    # A command's process that the clean-up signalled may still be exiting.
    local left
    for _ in $(seq 15); do
        left=$(session_members "$program_pid")
        [[ -n $left ]] || break
        sleep 0.2
    done
    [[ -z $left ]] || fail "processes of the program outlived it: $left"
    program_pid=
}

# A user's own files after the first start: the shipped Config.ini with the
# user's Py recorded, and that Py, the user's, made from the system's python3.
check_user_files() {
    local user=$1 home
    home=$(getent passwd "$user" | cut -d: -f6)
    local config=$home/.config/verdanex/Config.ini py=$home/.local/share/verdanex/Py
    [[ -f $config ]] || fail "$user: no $config"
    lines=$(wc -l <"$root/app/Config.ini")
    cmp <(head -n "$lines" "$config") "$root/app/Config.ini" || fail "$user: shipped keys not kept"
    grep -qx "r1=$py/bin/" "$config" || fail "$user: r1 does not name $py/bin/"
    grep -qx "sel=1" "$config" || fail "$user: sel"
    [[ -f $py/pyvenv.cfg ]] || fail "$user: $py is no venv"
    [[ $(stat -c %U "$py" "$config" | sort -u) == "$user" ]] || fail "$user: files not the user's"
    setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups \
        "$py/bin/python" -m pip --version >/dev/null || fail "$user: pip in $py"
    echo "   $user: $config, $py ($("$py/bin/python" -V 2>&1))"
}

# The user's files as a fingerprint: names, sizes and times of everything in them.
user_fingerprint() {
    local home
    home=$(getent passwd "$1" | cut -d: -f6)
    find "$home/.config/verdanex" "$home/.local/share/verdanex/Py" -printf '%p %s %T@\n' | sort |
        sha256sum
}

if [[ $(id -u) -eq 0 ]]; then
    first_user=vxci-first-$$
    second_user=vxci-second-$$
    make_user "$first_user"
    make_user "$second_user"

    step "first start of the installed program as $first_user"
    run_program "$first_user"
    check_user_files "$first_user"
    driver=${VX_INSTALLED_COPY_DRIVER:-${BUILD_DIR:-$root/build}/tests/installed/installed_copy_gui_test}
    if [[ -x $driver ]]; then
        step "as $first_user: a lookup, an install into the user's Py, a mirror choice"
        install -m 755 "$driver" "$work/installed_copy_gui_test"
        home=$(getent passwd "$first_user" | cut -d: -f6)
        env -u DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/.config" \
            XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
            XDG_RUNTIME_DIR="$work/runtime-$first_user" TMPDIR="$home" \
            VX_INSTALLED_RUN_DIR="$run_dir" QT_QPA_PLATFORM=offscreen \
            setpriv --reuid="$first_user" --regid="$(id -g "$first_user")" --clear-groups \
            "$work/installed_copy_gui_test" >"$work/driver.log" 2>&1 || {
            cat "$work/driver.log" >&2
            fail "the installed copy as $first_user"
        }
        grep -q '\[  PASSED  \] 1 test' "$work/driver.log" || {
            cat "$work/driver.log" >&2
            fail "the installed copy test did not run"
        }
    else
        echo "   (no $driver: build the tests to drive an install as a user)"
    fi

    step "first start as $second_user: files of that user's own"
    run_program "$second_user"
    check_user_files "$second_user"
    [[ $(getent passwd "$first_user" | cut -d: -f6) != $(getent passwd "$second_user" | cut -d: -f6) ]]

    first_before=$(user_fingerprint "$first_user")
    second_before=$(user_fingerprint "$second_user")
    step "starting the installed program headless as root"
    run_program ""
    [[ $(user_fingerprint "$first_user") == "$first_before" ]] || fail "root's run changed $first_user's files"
    [[ $(user_fingerprint "$second_user") == "$second_before" ]] || fail "root's run changed $second_user's files"
    # Root can write the program's folder: root's run keeps everything there.
    [[ -f $run_dir/Config.ini ]] || fail "root's Config.ini"
    [[ ! -e $work/home-self/.config/verdanex ]] || fail "root's run made per-user files"
else
    step "starting the installed program headless as $(id -un)"
    run_program ""
fi

step "purging it"
purge_added
for path in "$run_dir" "$prefix/bin/verdanex" "$desktop" "$prefix/share/verdanex" \
    "$prefix/share/icons/hicolor/scalable/apps/verdanex.svg"; do
    [[ ! -e $path && ! -L $path ]] || fail "$path is left after purge"
done
cmp -s "$packages_before" <(installed_packages) || fail "installed packages differ from before"
if [[ $(id -u) -eq 0 ]]; then
    # A purge leaves every user's own files alone.
    [[ $(user_fingerprint "$first_user") == "$first_before" ]] || fail "purge touched $first_user's files"
    [[ $(user_fingerprint "$second_user") == "$second_before" ]] || fail "purge touched $second_user's files"
    remove_users
fi
echo "ci-package: OK in $((SECONDS - started)) s"
