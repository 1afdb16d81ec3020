# shellcheck shell=bash disable=SC2154  # the caller's work folder
# Sourced by the checks that build the sources afresh, as a user would:
# fresh_build FOLDER UMASK TZ LOCALE builds the sources in FOLDER with the
# README's first command, then the Debian package as docs/install.md makes it
# (`cpack -G DEB` in build-program), under that umask, time zone and locale.
# SOURCE_DATE_EPOCH is left to the caller's environment of the call. Needs a
# work folder in $work for the log.
fresh_build() {
  local folder=$1
  (
    umask "$2"
    export TZ=$3 LC_ALL=$4
    cd "$folder" &&
      cmake --preset program && cmake --build --preset program &&
      (cd build-program && cpack -G DEB)
  ) >"$work/log" 2>&1 || fail "the build in $folder failed: $(cat "$work/log")"
}

# clone_commit SOURCE COMMIT FOLDER UMASK: a clone of SOURCE in FOLDER, checked
# out at COMMIT under that umask.
clone_commit() {
  (
    umask "$4"
    git clone --quiet --no-hardlinks --no-checkout "$1" "$3" &&
      git -C "$3" checkout --quiet --detach "$2"
  ) >"$work/log" 2>&1 || fail "cannot clone $1 at $2 into $3: $(cat "$work/log")"
}

# head_commit SOURCE WHAT: the commit that SOURCE's HEAD is at; where git
# cannot read it, the check fails, saying that it builds WHAT of that HEAD.
head_commit() {
  git -C "$1" rev-parse --verify HEAD 2>"$work/log" ||
    fail "this check builds $2 of the HEAD of $1, which git cannot read: $(cat "$work/log")"
}
