#pragma once
// Short music files of every format the converter takes, made with the ffmpeg command-line tool
// (a sine tone with tags, optionally a cover picture). Tests skip a format whose encoder this
// machine's ffmpeg lacks.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zanto::testkit {

struct MusicFormat {
    const char* label;
    const char* extension;
    const char* codecArgs;  // ffmpeg's output options
    const char* encoder;    // the encoder that must exist
    bool carriesCover;      // the container keeps an attached picture
};

inline const std::vector<MusicFormat>& MusicFormats() {
    static const std::vector<MusicFormat> formats = {
        {"FLAC", "flac", "-c:a flac", "flac", true},
        {"OggVorbis", "ogg", "-c:a libvorbis -q:a 3", "libvorbis", false},
        {"Opus", "opus", "-c:a libopus -b:a 64k", "libopus", false},
        {"AAC", "m4a", "-c:a aac -b:a 128k", "aac", true},
        {"ALAC", "m4a", "-c:a alac", "alac", true},
        {"WAVE", "wav", "-c:a pcm_s16le", "pcm_s16le", false},
        {"AIFF", "aiff", "-c:a pcm_s16be -write_id3v2 1", "pcm_s16be", false},
        {"WMA", "wma", "-c:a wmav2 -b:a 128k", "wmav2", false},
    };
    return formats;
}

inline int RunShell(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool HaveFfmpeg() { return RunShell("command -v ffmpeg") == 0; }

inline bool HaveEncoder(const std::string& encoder) {
    return HaveFfmpeg() &&
           RunShell("ffmpeg -hide_banner -encoders 2>/dev/null | grep -qw " + encoder) == 0;
}

inline std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Music {
    double seconds = 2.0;
    int rate = 44100;
    int channels = 2;
    std::string title = "Song";
    std::string artist = "Band";
    std::string album = "Record";
    std::string track = "3";
    std::string disc;
    std::string year;
    std::string genre;
    std::string cover;  // a picture file to attach, or none
};

// A picture of the given size (PNG or JPEG by the name's extension).
inline bool MakePicture(const std::string& path, int width, int height) {
    return RunShell("ffmpeg -y -f lavfi -i color=c=red:s=" + std::to_string(width) + "x" +
                    std::to_string(height) + " -frames:v 1 " + Quoted(path)) == 0;
}

inline bool MakeMusic(const std::string& path, const MusicFormat& format, const Music& m = {}) {
    std::string cmd = "ffmpeg -y -f lavfi -i " +
                      Quoted("sine=frequency=440:sample_rate=" + std::to_string(m.rate) +
                             ":duration=" + std::to_string(m.seconds));
    const bool cover = !m.cover.empty() && format.carriesCover;
    if (cover) cmd += " -i " + Quoted(m.cover) + " -map 0:a -map 1:v -c:v copy -disposition:v attached_pic";
    cmd += " -ac " + std::to_string(m.channels) + " " + format.codecArgs;
    const std::pair<const char*, const std::string*> tags[] = {
        {"title", &m.title}, {"artist", &m.artist}, {"album", &m.album}, {"track", &m.track},
        {"disc", &m.disc},   {"date", &m.year},     {"genre", &m.genre}};
    for (const auto& [key, value] : tags)
        if (!value->empty()) cmd += " -metadata " + Quoted(std::string(key) + "=" + *value);
    cmd += " " + Quoted(path);
    return RunShell(cmd) == 0;
}

}  // namespace zanto::testkit
