# Sourced by the scripts that build: the compiler cache (ccache) for every
# build folder, kept between runs in the user's cache folder
# ($CCACHE_DIR, else $XDG_CACHE_HOME/ccache, else ~/.cache/ccache). Paths
# are hashed relative to the source root, so a fresh clone in another
# folder hits what an earlier build of the same sources compiled.
# KX_CCACHE=0 builds without it. Sets kx_launcher, the CMake options that
# name the launcher (empty ones without the cache, so that a build folder
# configured with it before drops it).
kx_cache_root=$(pwd)
if [ "${KX_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$kx_cache_root"
  # The working folder is not hashed either: a clone in another folder
  # gets the same objects (their line tables name the files of the tree
  # that compiled them first; the paths below the source root are the same).
  export CCACHE_NOHASHDIR=true
  # Three build folders of objects (plain, sanitized, fuzz) fit well inside it.
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
  kx_launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
else
  kx_launcher=(-DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)
fi
