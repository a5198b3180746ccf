#include "pages/watermarkpreview.h"

#include <QtConcurrent/QtConcurrentRun>

#include <cstring>

WatermarkPreview::WatermarkPreview(int width, int height, QObject *parent)
    : QObject(parent), m_iWidth(width), m_iHeight(height)
{
    // The task only announces a picture; it is taken from the slot and delivered on the GUI thread.
    connect(this, &WatermarkPreview::rendered, this, &WatermarkPreview::deliver, Qt::QueuedConnection);
}

WatermarkPreview::~WatermarkPreview()
{
    m_task.waitForFinished();
}

void WatermarkPreview::request(const Water::stWatermarkInfo &definition, quint64 tag)
{
    bool start = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_pending = definition;
        m_uPendingTag = tag;
        if (!m_bTaskActive) {
            m_bTaskActive = true;
            start = true;
        }
    }
    if (start)
        m_task = QtConcurrent::run([this]() { run(); });
}

void WatermarkPreview::run()
{
    for (;;) {
        Water::stWatermarkInfo definition;
        quint64 tag = 0;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_pending.text.isEmpty()) {
                m_bTaskActive = false;
                return;
            }
            definition = m_pending;
            tag = m_uPendingTag;
            m_pending.text.clear();
        }
        const Water::GreyPicture grey = flow::watermarkPreview(definition, m_iWidth, m_iHeight, m_canvas);
        if (grey.isNull())
            continue; // the label keeps its picture
        QImage picture(grey.width, grey.height, QImage::Format_Grayscale8);
        if (picture.isNull())
            continue;
        for (int y = 0; y < grey.height; ++y)
            std::memcpy(picture.scanLine(y), grey.scanLine(y), static_cast<size_t>(grey.width));
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_picture = picture;
        m_uPictureTag = tag;
        m_bPictureWaiting = true;
        // Posted under the lock that deliver() takes to collect the picture, so the event Qt allocates here is
        // ordered before the GUI thread frees it even for checkers that cannot see Qt's own event queue.
        emit rendered();
    }
}

void WatermarkPreview::deliver()
{
    QImage picture;
    quint64 tag = 0;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bPictureWaiting)
            return;
        picture = m_picture;
        tag = m_uPictureTag;
        m_picture = QImage();
        m_bPictureWaiting = false;
    }
    emit ready(picture, tag);
}
