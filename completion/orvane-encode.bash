# bash completion for orvane-encode: options, quality names and values,
# audio inputs, MP3 outputs.

_orvane_encode() {
    local cur prev words cword
    _init_completion -s || return

    case $prev in
        -V | --vbr)
            COMPREPLY=($(compgen -W '0 1 2 3 4 5 6 7 8 9' -- "$cur"))
            return ;;
        -b | --bitrate)
            COMPREPLY=($(compgen -W '32 40 48 56 64 80 96 112 128 160 192 224 256 320' -- "$cur"))
            return ;;
        --preset)
            COMPREPLY=($(compgen -W 'medium standard extreme insane' -- "$cur"))
            return ;;
        --quality | --set-quality)
            COMPREPLY=($(compgen -W "$(echo {0..27})" -- "$cur"))
            return ;;
        --replaygain)
            COMPREPLY=($(compgen -W 'track album' -- "$cur"))
            return ;;
        -j | --jobs | --chunk-bytes | --track | --title | --artist | --album | --genre | --year | --comment)
            return ;;
        -o | --output)
            _filedir mp3
            return ;;
        --plugin)
            _filedir '@(so|dll)'
            return ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-V --vbr -b --bitrate --preset --quality -o --output
            -j --jobs --title --track --artist --album --genre --year --comment
            --no-tags --replaygain --list-qualities --set-quality --configure
            --chunk-bytes --plugin -q --quiet --version -h --help' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    _filedir '@(wav|wave|aif|aiff|aifc|flac|w64|rf64|mp3)'
} &&
    complete -F _orvane_encode orvane-encode
