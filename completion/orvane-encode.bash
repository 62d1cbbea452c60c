# bash completion for orvane-encode: options, quality names and values,
# tag kinds, audio inputs and folders, MP3 outputs.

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
        --tags)
            COMPREPLY=($(compgen -W 'both ape id3v2' -- "$cur"))
            return ;;
        --id3v2-version)
            COMPREPLY=($(compgen -W '3 4' -- "$cur"))
            return ;;
        -j | --jobs | --chunk-bytes | --track | --title | --artist | --album | --genre | --year | \
            --comment | --tt | --ta | --tl | --ty | --tc | --tn | --tg | --cover-max-size | \
            --cover-max-bytes | --name-format)
            return ;;
        --log)
            _filedir
            return ;;
        -o | --output)
            # A file for one input, a folder for several.
            _filedir mp3
            return ;;
        --cover | --ti)
            _filedir '@(jpg|jpeg|png)'
            return ;;
        --plugin)
            _filedir '@(so|dll)'
            return ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-V --vbr -b --bitrate --preset --quality --dither
            -o --output --skip-existing --no-clobber --force --verify --allow-lossy --allow-damaged --no-downmix --log -j --jobs --name-format --dry-run
            --title --tt --track --tn --artist --ta --album --tl --genre --tg
            --year --ty --comment --tc --cover --ti --ape-cover --cover-max-size --cover-max-bytes
            --no-source-tags --no-tags
            --replaygain --tags --id3v2-only --add-id3v2 --id3v2-version
            --list-qualities --set-quality --configure --chunk-bytes --plugin
            -q --quiet --silent --nohist --version --help' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    # Audio files, and folders (walked and mirrored under -o).
    _filedir '@(wav|wave|aif|aiff|aifc|flac|w64|rf64|caf|au|snd|ogg|oga|opus|mp3)'
} &&
    complete -F _orvane_encode orvane-encode
