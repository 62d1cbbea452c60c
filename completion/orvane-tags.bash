# bash completion for orvane-tags: commands, their options, item names, files.

_orvane_tags() {
    local cur prev words cword
    _init_completion || return

    if ((cword == 1)); then
        COMPREPLY=($(compgen -W 'show set strip sync gain --help --version' -- "$cur"))
        return
    fi
    local command=${words[1]} tagged='@(mp3|mp2)'
    case $command in
        show)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--json' -- "$cur"))
            else
                _filedir "$tagged"
            fi ;;
        set)
            if [[ $prev == --tags ]]; then
                COMPREPLY=($(compgen -W 'both ape id3v2' -- "$cur"))
            elif [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--ape --id3v1 --id3v2 --tags --move-binary-to-id3v2' -- "$cur"))
            elif ((cword == 2)); then
                _filedir "$tagged"
            elif [[ $cur != *=* ]]; then
                # The items that orvane-encode writes, and ReplayGain's; a
                # word without "=" may also be another file.
                COMPREPLY=($(compgen -W 'Title= Artist= Album= Genre= Year= Comment= Track=
                    Disc= Composer= REPLAYGAIN_TRACK_GAIN= REPLAYGAIN_TRACK_PEAK=
                    REPLAYGAIN_ALBUM_GAIN= REPLAYGAIN_ALBUM_PEAK=' -- "$cur"))
                local items=${#COMPREPLY[@]}
                _filedir "$tagged"
                # No space after "NAME=", where the value follows.
                ((items > 0 && ${#COMPREPLY[@]} == items)) && compopt -o nospace
            fi ;;
        strip)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--ape --id3v1 --id3v2' -- "$cur"))
            else
                _filedir "$tagged"
            fi ;;
        sync)
            if [[ $prev == --to ]]; then
                COMPREPLY=($(compgen -W 'id3v2 ape' -- "$cur"))
            elif [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--to' -- "$cur"))
            else
                _filedir "$tagged"
            fi ;;
        gain)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--album' -- "$cur"))
            else
                _filedir mp3
            fi ;;
    esac
} &&
    complete -F _orvane_tags orvane-tags
