#pragma once

#include "flows/watermarkflow.h"

#include <QFuture>
#include <QImage>
#include <QObject>

#include <mutex>

// The watermark page's preview worker: renders a definition's preview on a worker of the global thread pool and
// hands the picture back to the GUI thread. The newest request wins: one still waiting is replaced, and a
// request with an empty text withdraws the one waiting. One task runs at a time and renders every request on the
// same canvas, so the page's pixels are allocated once per worker.
class WatermarkPreview : public QObject
{
    Q_OBJECT

public:
    WatermarkPreview(int width, int height, QObject *parent = nullptr);
    // Waits for the running task; a picture it made is then never delivered.
    ~WatermarkPreview() override;

    // GUI thread. tag comes back with the picture of this request.
    void request(const Water::stWatermarkInfo &definition, quint64 tag);

signals:
    // On the GUI thread: the picture of the newest request rendered so far, and that request's tag.
    void ready(const QImage &picture, quint64 tag);
    // From the task: a picture waits in the hand-over slot.
    void rendered();

private:
    void run();
    void deliver();

    const int m_iWidth;
    const int m_iHeight;
    flow::WatermarkCanvas m_canvas; // the task's only

    // Guarded by m_mutex. The task decides to end under the same lock under which request() decides whether to
    // start one, so a request arriving as the task finishes is never stranded.
    std::mutex m_mutex;
    Water::stWatermarkInfo m_pending; // empty text: no request waits
    quint64 m_uPendingTag = 0;
    bool m_bTaskActive = false;
    QImage m_picture; // the latest picture, not yet delivered
    quint64 m_uPictureTag = 0;
    bool m_bPictureWaiting = false;

    QFuture<void> m_task; // GUI thread only
};
