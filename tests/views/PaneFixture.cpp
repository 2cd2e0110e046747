/*
 * Builds the detail area for pane tests on top of the view-model fixture's fakes. SetUp turns
 * animations off and creates a speech engine and a recap engine that the fixture owns;
 * makeDetailArea then builds the view model and passes both engines and the settings to the view
 * as raw pointers. TearDown destroys the view first, so it never outlives the engines it points
 * to, and removes any recap model file before the base fixture is torn down.
 */
#include "PaneFixture.h"
#include "support/TinyGguf.h"

#include <QFile>

void PaneFixture::SetUp()
{
    ViewModelFixture::SetUp();
    qputenv("NIMBREL_NO_ANIMATIONS", "1");
    m_whisper = std::make_unique<WhisperEngine>();
    m_recapEngine = std::make_unique<RecapEngine>();
    settle();
}

void PaneFixture::TearDown()
{
    // The area holds pointers to the view model and engines, so it goes first.
    m_area.reset();
    setPaneRecapModelPresent(false);
    // The engines are destroyed only after the base teardown.
    ViewModelFixture::TearDown();
    m_recapEngine.reset();
    m_whisper.reset();
}

WaveformVisualizerView& PaneFixture::makeDetailArea()
{
    makeViewModel();
    WaveformVisualizerView::Services services;
    services.whisper = m_whisper.get();
    services.recap = m_recapEngine.get();
    services.settings = m_settings.get();
    // Services holds non-owning pointers; the fixture's unique_ptrs keep the engines alive for as
    // long as the area exists.
    m_area = std::make_unique<WaveformVisualizerView>(*m_vm, services);
    m_area->resize(800, 640);
    m_area->show();
    settle();
    return *m_area;
}

RecordingItem PaneFixture::recordingWithSegments(const QStringList& segments)
{
    RecordingItem item = makeRecording(QStringLiteral("Weekly sync"), 5);
    QList<TranscriptSegment> list;
    for (int i = 0; i < segments.size(); ++i)
        list.append({QUuid::createUuid(), i * 4.0, i * 4.0 + 3.5, segments.at(i)});
    item.transcriptSegments = list;
    // The transcript is the segments joined by single spaces, so it agrees with the segment list.
    item.transcript = segments.join(QLatin1Char(' '));
    return item;
}

void PaneFixture::setPaneRecapModelPresent(bool present)
{
    const QString path = RecapEngine::modelPath();
    if (present)
        TinyGguf::write(path);
    else
        QFile::remove(path);
    // The engine sees the change in its folder and reads the file on a worker.
    EXPECT_TRUE(waitFor([&] { return m_recapEngine->modelFileComplete() == present; }))
        << "the recap engine never found the model file " << (present ? "whole" : "gone");
}
