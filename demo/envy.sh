#!/bin/sh
# envy.sh NODE: for Envy, which gives the door only the node number and starts it in its own
# folder. Envy writes the node's drop files in NODE/ under the `temp path` of envy.ini's [paths]
# section (tmp when it has none), relative to that folder unless it begins with /; the path is
# read here as Envy reads it (section and key in any case, = or : after the key, a ; that
# follows a blank starts a comment), so the door never reads a drop file left in another folder.
temp=$(awk '
  NR == 1 && substr($0, 1, 3) == "\357\273\277" { $0 = substr($0, 4) }
  { line = $0; sub(/[[:space:]]+$/, "", line); indented = line ~ /^[[:space:]]/
    sub(/^[[:space:]]+/, "", line) }
  line == "" || line ~ /^[;#]/ { next }
  function add(v) { sub(/[[:space:]];.*/, "", v); sub(/[[:space:]]+$/, "", v)
    found = 1; value = (value == "") ? v : value "\n" v }
  indented && name != "" { if (ours) add(line); next }
  line ~ /^\[/ { end = index(line, "]")
    if (end) { section = tolower(substr(line, 2, end - 2)); name = ""; ours = 0 }
    next }
  match(line, /[=:]/) { name = substr(line, 1, RSTART - 1); sub(/[[:space:]]+$/, "", name)
    v = substr(line, RSTART + 1); sub(/^[[:space:]]+/, "", v)
    ours = section == "paths" && tolower(name) == "temp path"; if (ours) add(v) }
  END { print (found ? value : "tmp") }' envy.ini 2>/dev/null) || temp=tmp
case $temp in /*) dir=$temp ;; *) dir=$PWD/$temp ;; esac
exec "${0%/*}/tumblecrest.sh" "${dir%/}/$1/door32.sys"
