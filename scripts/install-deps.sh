#!/bin/sh
# Installs every Debian package the build, the programs and the tests need.
# Idempotent: packages already present are left alone.
set -e
PKGS="build-essential cmake ninja-build ccache lld pkg-config git
 qt6-base-dev qt6-base-dev-tools libqt6sql6-mysql libqt6sql6-sqlite libqt6opengl6-dev
 qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good qt6-translations-l10n
 libpcsclite-dev pcscd vsmartcard-vpcd vsmartcard-vpicc python3-pycryptodome util-linux mount
 libgl-dev libxkbcommon-dev
 libcrypto++-dev
 libxlsxwriter-dev libfreexl-dev libzip-dev zlib1g-dev
 libzint-dev zbar-tools
 googletest libgtest-dev libgmock-dev
 mariadb-server-core mariadb-client
 sqlite3 poppler-utils python3-openpyxl python3-xlwt python3-icu
 fonts-wqy-microhei xvfb xdg-utils iproute2"
missing=""
for p in $PKGS; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends $missing
fi
