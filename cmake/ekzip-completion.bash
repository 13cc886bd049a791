# Bash completion of the ekzip command: the commands, then the options that
# each command's own help lists, the project types, and file names.
_ekzip() {
    local cur prev words cword
    _init_completion || return

    local commands="zip unzip list verify pack unpack clean"
    if [ "$cword" -eq 1 ]; then
        mapfile -t COMPREPLY < <(compgen -W "$commands help --help --version" -- "$cur")
        return
    fi
    local command=${words[1]}
    if [ "$command" = help ]; then
        [ "$cword" -eq 2 ] && mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        return
    fi
    case $prev in
    --type)
        mapfile -t COMPREPLY < <(compgen -W "ezp szp" -- "$cur")
        return
        ;;
    --mode)
        return
        ;;
    -d)
        _filedir -d # unzip's target is a folder
        return
        ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_parse_help "$1" "help $command")" -- "$cur")
        return
    fi
    _filedir
}
complete -F _ekzip ekzip
