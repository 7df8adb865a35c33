# shellcheck shell=bash
# Sourced by scripts/run, scripts/test and scripts/bench: installs what building and
# running need (Debian 12) and builds the project into build/.

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-image-formats-plugins
    qt6-pdf-dev libqt6pdfwidgets6
    firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
    libgsf-1-dev
    # reading the text inside .docx, .xlsx and .pptx files
    libzip-dev
    # Office documents shown as pages and read for the index
    libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui
    fonts-wqy-microhei
    # scanned pages and pictures read for the index: Simplified Chinese and English
    libtesseract-dev tesseract-ocr-chi-sim tesseract-ocr-eng
    # scanners, through SANE; its own test backend gives the tests real pages
    libsane-dev
    xauth procps
    tango-icon-theme
    qt6-translations-l10n
    # the tests' own display, and a keyboard on it
    xvfb xdotool
    # the tests' own cut network (packets of one connection dropped) and its sockets
    iptables iproute2
)

as_root() {
    if [[ "$(id -u)" -eq 0 ]]; then
        "$@"
    else
        sudo "$@"
    fi
}

install_packages() {
    local missing=() package
    for package in "${packages[@]}"; do
        if [[ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)" != "install ok installed" ]]; then
            missing+=("$package")
        fi
    done
    if ((${#missing[@]} > 0)); then
        echo "Installing: ${missing[*]}" >&2
        as_root apt-get update
        as_root env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

build_project() {
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$root/build" -j"$(nproc)"
}
