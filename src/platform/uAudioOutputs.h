#pragma once

// Whether a sound played now has somewhere to go. The multimedia back end lists its devices once, when
// its first player is made, and an empty list stays empty when the sound server came up later (a
// program started at login before the desktop's sound server): its list alone cannot tell that there
// is no device. This asks the system afresh each time: a sound server that answers on its socket
// (PulseAudio, or PipeWire's own socket or its PulseAudio service), or an ALSA playback device. A
// connection to a local socket is made or refused at once, so any thread may ask.

#include <QString>

// Where the probe looks: from the environment, or set by tests.
struct TAudioOutputPlaces
{
    QString m_sPulseServer; // as $PULSE_SERVER: server addresses separated by blanks
    QString m_sRuntimeDir;  // $XDG_RUNTIME_DIR, which holds the servers' default sockets
    QString m_sSoundDevDir; // the ALSA device folder, "/dev/snd"

    static TAudioOutputPlaces FromEnvironment();
};

// True when a sound server answers or an ALSA playback device exists. A server named by an address
// that is no local socket (a TCP address) counts as answering: it is not probed.
bool HasAudioOutput(const TAudioOutputPlaces& APlaces = TAudioOutputPlaces::FromEnvironment());
