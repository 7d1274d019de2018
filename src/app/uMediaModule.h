#pragma once

// Sounds and web cams go through Qt Multimedia, whose library brings the sound server's client and the
// codecs with it: they live in a module of our own, "libbrelv_media.so" beside the program, opened the
// first time a sound is played or the cameras are listed. A start therefore maps none of them, and a
// machine without the module loses sounds and cameras only, with a message that names the module.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IWebCamSource;
class QObject;
class QVideoFrame;

// One sound at a time. Main thread only.
class IMediaPlayer
{
public:
    virtual ~IMediaPlayer() = default;
    // Starts playing the file at the absolute path AFile.
    virtual void Play(const QString& AFile) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    // 0 to 1.
    virtual void SetVolume(float AVolume) = 0;
    virtual float Volume() const = 0;
    // AOnEnd runs when the sound has played to its end or turns out not to be playable.
    virtual void SetOnEnd(std::function<void()> AOnEnd) = 0;
};

class IMediaModule
{
public:
    virtual ~IMediaModule() = default;
    // The descriptions of the video inputs, in the system's order.
    virtual QStringList VideoInputs() = 0;
    // The source of the system's cameras.
    virtual std::unique_ptr<IWebCamSource> CreateWebCamSource() = 0;
    // AOnChange runs on the main thread whenever video inputs come or go, until the result is deleted.
    virtual std::unique_ptr<QObject> WatchVideoInputs(std::function<void()> AOnChange) = 0;
    virtual std::unique_ptr<IMediaPlayer> CreatePlayer() = 0;
    // Whether the multimedia back end lists an audio output device.
    virtual bool HasListedAudioOutput() = 0;
    // The image of a camera's frame when it is ASize, 32-bit where the frame's format allows; a null image
    // for a frame of another size or whose bytes do not cover it. Any thread.
    virtual QImage FrameImage(const QVideoFrame& AFrame, QSize ASize) = 0;
};

// The module, opened the first time; raises ELibraryMissing (foundation/uLateLib.h) when it cannot be
// opened, with a message that starts with AFeature ("Playing sounds").
IMediaModule& MediaModule(const QString& AFeature);

// The module's file name.
inline constexpr const char* kMediaModuleFileName = "libbrelv_media.so";

// Tests: the module must also be found under AFileName (a path or a name the system's loader finds;
// empty: only the module itself), so that a name that does not exist shows what a machine without the
// module shows, also after the module was opened.
void SetMediaModuleFileName(const QString& AFileName);
