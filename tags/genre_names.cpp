/*
 * Holds the table that turns an ID3v1 genre byte into its name and back: GenreTextFromByte reads
 * it by index, and GenreByteFromText walks it from index 0 and takes the first name that equals
 * the whole text with ASCII case ignored.
 */
#include "tags/genre_names.h"

namespace orvane::tags {

// The position of each name is its byte value, so moving, inserting or respelling an entry changes
// what every stored genre byte reads as and which byte a text is written as. For example, byte 17
// reads as "Rock", and the text "rock" is written back as 17. Bytes 148 to 254 read as
// "Undefined", and 255 means none. The list must hold exactly kGenreCount names: more will not
// compile, and fewer would leave null entries at the end.
const char16_t* const kGenreNames[kGenreCount] = {
    // 0-9
    u"Blues", u"Classic Rock", u"Country", u"Dance", u"Disco", u"Funk", u"Grunge",
    u"Hip-Hop", u"Jazz", u"Metal",
    // 10-19
    u"New Age", u"Oldies", u"Other", u"Pop", u"R&B", u"Rap", u"Reggae", u"Rock",
    u"Techno", u"Industrial",
    // 20-29
    u"Alternative", u"Ska", u"Death Metal", u"Pranks", u"Soundtrack", u"Euro-Techno",
    u"Ambient", u"Trip-Hop", u"Vocal", u"Jazz+Funk",
    // 30-39
    u"Fusion", u"Trance", u"Classical", u"Instrumental", u"Acid", u"House", u"Game",
    u"Sound Clip", u"Gospel", u"Noise",
    // 40-49
    u"AlternRock", u"Bass", u"Soul", u"Punk", u"Space", u"Meditative",
    u"Instrumental Pop", u"Instrumental Rock", u"Ethnic", u"Gothic",
    // 50-59
    u"Darkwave", u"Techno-Industrial", u"Electronic", u"Pop-Folk", u"Eurodance",
    u"Dream", u"Southern Rock", u"Comedy", u"Cult", u"Gangsta",
    // 60-69
    u"Top 40", u"Christian Rap", u"Pop/Funk", u"Jungle", u"Native American",
    u"Cabaret", u"New Wave", u"Psychadelic", u"Rave", u"Showtunes",
    // 70-79
    u"Trailer", u"Lo-Fi", u"Tribal", u"Acid Punk", u"Acid Jazz", u"Polka", u"Retro",
    u"Musical", u"Rock & Roll", u"Hard Rock",
    // 80-89
    u"Folk", u"Folk-Rock", u"National Folk", u"Swing", u"Fast Fusion", u"Bebop",
    u"Latin", u"Revival", u"Celtic", u"Bluegrass",
    // 90-99
    u"Avantgarde", u"Gothic Rock", u"Progressive Rock", u"Psychedelic Rock",
    u"Symphonic Rock", u"Slow Rock", u"Big Band", u"Chorus", u"Easy Listening",
    u"Acoustic",
    // 100-109
    u"Humour", u"Speech", u"Chanson", u"Opera", u"Chamber Music", u"Sonata",
    u"Symphony", u"Booty Bass", u"Primus", u"Porn Groove",
    // 110-119
    u"Satire", u"Slow Jam", u"Club", u"Tango", u"Samba", u"Folklore", u"Ballad",
    u"Power Ballad", u"Rhythmic Soul", u"Freestyle",
    // 120-129
    u"Duet", u"Punk Rock", u"Drum Solo", u"Acapella", u"Euro-House", u"Dance Hall",
    u"Goa", u"Drum & Bass", u"Club House", u"Hardcore",
    // 130-139
    u"Terror", u"Indie", u"BritPop", u"Black Punk", u"Polsk Punk", u"Beat",
    u"Christian Gangsta", u"Heavy Metal", u"Black Metal", u"Crossover",
    // 140-147
    u"Contemporary C", u"Christian Rock", u"Merengue", u"Salsa", u"Thrash Metal",
    u"Anime", u"JPop", u"SynthPop",
};

}  // namespace orvane::tags
