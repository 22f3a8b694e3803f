/*
 * A proxy style hands out the two toolbar extension arrows as icons whose engine asks the base
 * style for the real icon only when one is painted, sized, turned into a pixmap or asked for its
 * sizes. Each engine keeps a guarded pointer to the base style and caches the icon on its first
 * request. A clone starts unloaded and loads on its own. install makes the proxy the application's
 * style, and does so only when a QApplication exists.
 */
#include "deferredicons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPointer>
#include <QProxyStyle>

namespace deferredicons {
namespace {

// The base style's icon, fetched the first time it is needed.
class DeferredIconEngine : public QIconEngine
{
public:
    DeferredIconEngine(QStyle *style, QStyle::StandardPixmap which) : style_(style), which_(which)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) const override
    {
        // availableSizes is const, but the first call may have to fill the cache, so it casts
        // const away to go through the same loading path.
        return const_cast<DeferredIconEngine *>(this)->icon().availableSizes(mode, state);
    }
    QIconEngine *clone() const override { return new DeferredIconEngine(style_, which_); }
    void virtual_hook(int id, void *data) override
    {
        if (id == QIconEngine::IsNullHook) {
            // Whether the arrow exists is known without loading it.
            *static_cast<bool *>(data) = !style_;
            return;
        }
        QIconEngine::virtual_hook(id, data);
    }

private:
    const QIcon &icon()
    {
        // loaded_ is set even when the style is gone, so a missing style is asked once and an
        // empty icon is served from then on; a style change after loading is not seen.
        if (!loaded_ && style_)
            icon_ = style_->standardIcon(which_);
        loaded_ = true;
        return icon_;
    }

    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    bool loaded_ = false;
    QIcon icon_;
};

class DeferredIconStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap which, const QStyleOption *option,
                       const QWidget *widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton ||
            which == SP_ToolBarVerticalExtensionButton)
            return QIcon(new DeferredIconEngine(baseStyle(), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

} // namespace

void install()
{
    // The proxy takes its base style from the application. Without one, Qt's proxy falls back to
    // the Windows style on every desktop.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // setStyle takes ownership of the new style.
    QApplication::setStyle(new DeferredIconStyle);
}

} // namespace deferredicons
