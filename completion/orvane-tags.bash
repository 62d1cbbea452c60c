# bash completion for orvane-tags: commands, their options, item names, files.

_orvane_tags() {
    local cur prev words cword
    _init_completion || return

    if ((cword == 1)); then
        COMPREPLY=($(compgen -W 'show set strip gain --help --version' -- "$cur"))
        return
    fi
    local command=${words[1]}
    case $command in
        show)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--json' -- "$cur"))
            else
                _filedir '@(mp3|mp2|mpc|ape|wv)'
            fi ;;
        set)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--id3v1' -- "$cur"))
            elif ((cword == 2)); then
                _filedir '@(mp3|mp2|mpc|ape|wv)'
            else
                # The items that orvane-encode writes, and ReplayGain's.
                COMPREPLY=($(compgen -W 'Title= Artist= Album= Genre= Year= Comment= Track=
                    REPLAYGAIN_TRACK_GAIN= REPLAYGAIN_TRACK_PEAK= REPLAYGAIN_ALBUM_GAIN=
                    REPLAYGAIN_ALBUM_PEAK=' -- "$cur"))
                compopt -o nospace
            fi ;;
        strip)
            _filedir '@(mp3|mp2|mpc|ape|wv)' ;;
        gain)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--album' -- "$cur"))
            else
                _filedir mp3
            fi ;;
    esac
} &&
    complete -F _orvane_tags orvane-tags
