# Sourced by run.sh and test.sh: installs the Debian packages the build needs
# when any of them is missing. Uses sudo only when not already root.

ORV_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
    qt6-qpa-plugins libgl-dev
    libsqlite3-dev libssl-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    xvfb xauth
    openbox libxcb1-dev
)

orv_install_packages() {
    local missing=()
    local pkg
    for pkg in "${ORV_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "These packages are missing and this user cannot install them: ${missing[*]}" >&2
            return 1
        fi
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

orv_jobs() {
    nproc 2>/dev/null || echo 2
}
