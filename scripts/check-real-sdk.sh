#!/usr/bin/env bash
# Compiles the plug-ins' Windows sources, syntax only, against the hosts' real
# SDK headers with clang for the Windows target: what the Visual Studio build
# would parse, on a Linux machine without the SDKs' libraries.
#
#   TAVRO_VWSDK_DIR=<...>/SDK2025 TAVRO_ACDEVKIT_DIR=<kit> bash scripts/check-real-sdk.sh
#
# checks every Windows-leg source (vectorworks/src and archicad/src, *.cpp
# except *_posix.cpp) of each host whose folder is given, prints one line per
# source and exits 0 when all compile, 1 when one does not, 2 on a usage or
# set-up error. Defines and include folders come from
# cmake/real-sdk/Settings.cmake, as for the Visual Studio build; what only
# clang needs is below and in scripts/real-sdk/.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
helpers=$root/scripts/real-sdk
# Exit code for "nothing to check here" (CTest's SKIP_RETURN_CODE).
readonly SKIPPED=77
readonly ERRORS_SHOWN=3

usage() {
    cat <<EOF
Usage: $(basename "$0") [options] [FILE.cpp ...]

The SDK folders come from the environment: TAVRO_VWSDK_DIR (Vectorworks, the
SDK2025 folder) and TAVRO_ACDEVKIT_DIR (Archicad, the folder holding the kit's
Support/). A host whose folder is not given is not checked. TAVRO_CLANG names
the clang++ to use, TAVRO_NLOHMANN_INCLUDE the folder holding the project's
nlohmann/ (default /usr/include, as the Linux and MinGW builds use).

Without FILEs every Windows-leg source of the checked hosts; FILEs need --host.
  --host vectorworks|archicad  check this host only
  -I DIR                       extra include folder, searched before the project's
  -D NAME[=VALUE]              extra define
  -j N                         compile N sources at a time (default 1)
  --skip-missing               exit $SKIPPED, saying why, when no host's folder is given
  --keep-temp                  keep the generated case shims and logs, and say where
EOF
}

die() { echo "check-real-sdk: $*" >&2; exit 2; }

hosts=() files=() extra_flags=() jobs=1 skip_missing=0 keep_temp=0
while [ $# -gt 0 ]; do
    case $1 in
        --host) [ $# -ge 2 ] || die "--host needs a value"; hosts+=("$2"); shift 2 ;;
        --host=*) hosts+=("${1#--host=}"); shift ;;
        -I) [ $# -ge 2 ] || die "-I needs a folder"; extra_flags+=(-I "$(realpath -m "$2")"); shift 2 ;;
        -I*) extra_flags+=(-I "$(realpath -m "${1#-I}")"); shift ;;
        -D) [ $# -ge 2 ] || die "-D needs a name"; extra_flags+=("-D$2"); shift 2 ;;
        -D*) extra_flags+=("$1"); shift ;;
        -j) [ $# -ge 2 ] || die "-j needs a number"; jobs=$2; shift 2 ;;
        -j*) jobs=${1#-j}; shift ;;
        --skip-missing) skip_missing=1; shift ;;
        --keep-temp) keep_temp=1; shift ;;
        -h|--help) usage; exit 0 ;;
        -*) usage >&2; exit 2 ;;
        *) files+=("$1"); shift ;;
    esac
done
[[ $jobs =~ ^[1-9][0-9]*$ ]] || die "-j takes a positive number, not '$jobs'"
for host in "${hosts[@]}"; do
    [[ $host == vectorworks || $host == archicad ]] || die "unknown host '$host' (vectorworks or archicad)"
done
if [ ${#files[@]} -gt 0 ] && [ ${#hosts[@]} -ne 1 ]; then
    die "name the host of the given files with --host"
fi
[ ${#hosts[@]} -gt 0 ] || hosts=(vectorworks archicad)

declare -A sdk_variable=([vectorworks]=TAVRO_VWSDK_DIR [archicad]=TAVRO_ACDEVKIT_DIR)
checked=() unset_names=()
for host in "${hosts[@]}"; do
    variable=${sdk_variable[$host]}
    if [ -n "${!variable:-}" ]; then
        checked+=("$host")
    else
        unset_names+=("$variable")
    fi
done
if [ ${#checked[@]} -eq 0 ]; then
    reason="${unset_names[0]} not set"
    [ ${#unset_names[@]} -eq 1 ] || reason="${unset_names[0]} and ${unset_names[1]} not set"
    [ $skip_missing -eq 1 ] && { echo "skipped: $reason"; exit $SKIPPED; }
    die "$reason: nothing to check (see --help)"
fi
for name in "${unset_names[@]}"; do
    echo "not checked: $name not set"
done

# --- The toolchain: clang for the Windows target, with MinGW-w64's C and C++
# libraries (Debian's clang does not find them itself for this target, and
# GCC's own include and include-fixed folders must stay off its path).
clang=${TAVRO_CLANG:-clang++}
command -v "$clang" >/dev/null || die "$clang not found: run scripts/install-deps.sh"
command -v python3 >/dev/null || die "python3 not found: run scripts/install-deps.sh"
command -v cmake >/dev/null || die "cmake not found: run scripts/install-deps.sh"
mingw_gxx=
for candidate in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++; do
    command -v "$candidate" >/dev/null && { mingw_gxx=$candidate; break; }
done
[ -n "$mingw_gxx" ] || die "x86_64-w64-mingw32-g++ not found: run scripts/install-deps.sh"
std_includes=()
while read -r folder; do
    folder=$(realpath -m "$folder")
    case $folder in
        */include/c++*|*/x86_64-w64-mingw32/include) std_includes+=("$folder") ;;
    esac
done < <("$mingw_gxx" -xc++ -E -v /dev/null 2>&1 |
         sed -n '/^#include <...> search starts here:/,/^End of search list./p' | sed -n 's/^ //p')
[ ${#std_includes[@]} -ge 2 ] || die "cannot find MinGW-w64's C and C++ headers through $mingw_gxx"
builtin_includes=$("$clang" -print-resource-dir)/include

toolchain_flags=(--target=x86_64-w64-windows-gnu -nostdinc++ -nostdlibinc -fsyntax-only
                 -Wno-multichar)

temp=$(mktemp -d "${TMPDIR:-/tmp}/check-real-sdk.XXXXXX") || die "cannot make a temporary folder"
cleanup() {
    local pids
    pids=$(jobs -p)
    [ -z "$pids" ] || kill $pids 2>/dev/null
    if [ $keep_temp -eq 1 ]; then
        echo "kept: $temp"
    else
        rm -rf "$temp"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The project's nlohmann (the one the other legs build with), alone in a
# folder: adding /usr/include itself would bring glibc's headers in.
project_json=$temp/project-json
mkdir -p "$project_json"
ln -s "${TAVRO_NLOHMANN_INCLUDE:-/usr/include}/nlohmann" "$project_json/nlohmann"

shown() {  # a path as the report shows it: inside the project relative to it
    local path
    path=$(realpath -m "$1")
    echo "${path#"$root"/}"
}

# nlohmann_version <flags...>: MAJOR.MINOR.PATCH of the nlohmann those flags find.
nlohmann_version() {
    echo '#include <nlohmann/json_fwd.hpp>' |
        "$clang" "$@" -E -dM -x c++ - 2>/dev/null |
        awk '$2 ~ /^NLOHMANN_JSON_VERSION_(MAJOR|MINOR|PATCH)$/ { v[$2] = $3 }
             END { if (length(v) == 3) printf "%s.%s.%s", v["NLOHMANN_JSON_VERSION_MAJOR"],
                   v["NLOHMANN_JSON_VERSION_MINOR"], v["NLOHMANN_JSON_VERSION_PATCH"] }'
}

# report <label> <log> <status>: the source's line, and its first errors.
report() {
    local label=$1 log=$2 status=$3
    if [ "$status" -eq 0 ]; then
        printf 'ok      %s\n' "$label"
        return 0
    fi
    local count
    count=$(grep -cE '(^|: )(fatal )?error: ' "$log")
    printf 'FAILED  %s (%s error%s)\n' "$label" "$count" "$([ "$count" = 1 ] || echo s)"
    grep -E '(^|: )(fatal )?error: ' "$log" | head -n $ERRORS_SHOWN |
        sed -e "s|$root/||g" -e 's/^/    /'
    if grep -q 'GSRoot/Definitions.hpp:.*error: .*Unknown platform' "$log"; then
        echo "    (WINDOWS is not defined: APIEnvir.h must come first and define it under _WIN32, not only _MSC_VER)"
    fi
    return 1
}

failures=0
for host in "${checked[@]}"; do
    variable=${sdk_variable[$host]}
    sdk=$(realpath -m "${!variable}")

    settings=$(cmake -DHOST="$host" -DSDK_DIR="$sdk" -P "$root/cmake/real-sdk/PrintSettings.cmake" 2>&1) ||
        die "cmake/real-sdk/PrintSettings.cmake failed: $settings"
    standard= defines=() project_includes=() system_includes=() missing=()
    while read -r kind value; do
        case $kind in
            standard) standard=$value ;;
            define) defines+=("-D$value") ;;
            project-include) project_includes+=(-I "$root/$value") ;;
            system-include) system_includes+=(-isystem "$value") ;;
            missing) missing+=("$value") ;;
        esac
    done <<< "$settings"
    [ ${#missing[@]} -eq 0 ] || die "$variable=$sdk is not the SDK's folder: ${missing[*]} missing"

    if [ ${#files[@]} -gt 0 ]; then
        sources=("${files[@]}")
    else
        sources=()
        for source in "$root/$host/src"/*.cpp; do
            [[ $source == *_posix.cpp ]] || sources+=("$source")
        done
        [ ${#sources[@]} -gt 0 ] || die "no sources in $host/src"
    fi
    for source in "${sources[@]}"; do
        [ -f "$source" ] || die "$source: no such file"
    done

    # Host quirks clang needs and MSVC does not (scripts/real-sdk/*-check-prefix.h).
    case $host in
        vectorworks)
            host_flags=(-include "$helpers/vectorworks-check-prefix.h") ;;
        archicad)
            # The kit's GSRoot uses structured exception handling (__try/__except).
            host_flags=(-fms-extensions -isystem "$project_json"
                        -include "$helpers/archicad-check-prefix.h") ;;
    esac

    # Forwarding headers for include names whose case differs from the file's.
    shims=$temp/$host/case-shims
    mkdir -p "$shims"
    shim_args=(--out "$shims")
    for ((i = 1; i < ${#extra_flags[@]}; i++)); do
        [ "${extra_flags[i-1]}" = -I ] && shim_args+=(--search "${extra_flags[i]}" --scan "${extra_flags[i]}")
    done
    for ((i = 1; i < ${#project_includes[@]}; i += 2)); do
        shim_args+=(--search "${project_includes[i]}" --scan "${project_includes[i]}")
    done
    for ((i = 1; i < ${#system_includes[@]}; i += 2)); do
        shim_args+=(--search "${system_includes[i]}" --scan "${system_includes[i]}")
    done
    for folder in "${std_includes[@]}" "$builtin_includes"; do
        shim_args+=(--search "$folder")
    done
    for source in "${sources[@]}"; do
        shim_args+=(--scan "$source")
    done
    python3 "$helpers/caseshim.py" "${shim_args[@]}" > "$temp/$host/case-shims.txt" ||
        die "scripts/real-sdk/caseshim.py failed"

    std_flags=()
    for folder in "${std_includes[@]}"; do
        std_flags+=(-isystem "$folder")
    done
    # MSVC's order: the project's folders, the SDK's, then the standard library.
    flags=("${toolchain_flags[@]}" "-std=c++$standard" "${defines[@]}" "${extra_flags[@]}"
           "${project_includes[@]}" "${system_includes[@]}" -isystem "$shims"
           "${std_flags[@]}" "${host_flags[@]}")

    echo "== $host: $sdk ($(wc -l < "$temp/$host/case-shims.txt") case shims)"

    if [ "$host" = vectorworks ]; then
        # The plug-in uses the SDK's nlohmann, core is tested with the project's.
        sdk_json=$(nlohmann_version "${flags[@]}")
        project_json_version=$(nlohmann_version "${toolchain_flags[@]}" -isystem "$project_json" "${std_flags[@]}")
        if [ -n "$sdk_json" ] && [ "$sdk_json" = "$project_json_version" ]; then
            echo "ok      nlohmann: the SDK's $sdk_json is the project's"
        else
            echo "FAILED  nlohmann: the SDK's ${sdk_json:-(none found)}, the project's ${project_json_version:-(none found)}"
            failures=$((failures + 1))
        fi
    fi

    # Up to $jobs compiles run ahead; results are printed in source order.
    pids=() failed_sources=0
    start() {
        local index=$1
        "$clang" "${flags[@]}" "${sources[index]}" > "$temp/$host/$index.log" 2>&1 &
        pids[index]=$!
    }
    next=0
    for ((i = 0; i < ${#sources[@]}; i++)); do
        while [ $next -lt ${#sources[@]} ] && [ $next -lt $((i + jobs)) ]; do
            start $next
            next=$((next + 1))
        done
        wait "${pids[i]}"
        status=$?
        report "$(shown "${sources[i]}")" "$temp/$host/$i.log" $status ||
            failed_sources=$((failed_sources + 1))
    done
    echo "$host: $((${#sources[@]} - failed_sources)) of ${#sources[@]} sources compile"
    failures=$((failures + failed_sources))
done

[ $failures -eq 0 ]
