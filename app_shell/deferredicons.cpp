#include "app_shell/deferredicons.h"

#include <QApplication>
#include <QGroupBox>
#include <QImageReader>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QVersionNumber>
#include <QWidget>
#include <qdrawutil.h>
#include <functional>
#include <memory>

namespace {

// An icon engine that stands for an icon to be made later: the icon is made on the first
// call that needs its pixels or sizes, and every call then goes to it. A copy shares the
// made icon, so it is made once.
class DeferredIconEngine : public QIconEngine {
public:
    using Maker = std::function<QIcon()>;

    explicit DeferredIconEngine(Maker make) : state_(std::make_shared<State>(State{std::move(make), {}, false})) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(state_); }
    // The style's icons are never empty; saying so does not make the icon.
    bool isNull() override { return state_->made ? state_->icon.isNull() : false; }

private:
    struct State {
        Maker make;
        QIcon icon;
        bool made;
    };
    explicit DeferredIconEngine(std::shared_ptr<State> state) : state_(std::move(state)) {}

    const QIcon& icon()
    {
        if (!state_->made) {
            state_->made = true;
            state_->icon = state_->make();
            state_->make = nullptr;
        }
        return state_->icon;
    }

    std::shared_ptr<State> state_;
};

// The group-box frame drawing below is Qt 6.4's Fusion drawing (its picture, its top margin
// and its title height), used on Qt 6.4 only: Qt 6.8's Fusion draws the frame otherwise.
bool copiesFusionGroupBoxOf(const QString& qtVersion)
{
    const QVersionNumber version = QVersionNumber::fromString(qtVersion);
    return version.majorVersion() == 6 && version.minorVersion() == 4;
}

// The space Fusion leaves above a group box's frame (its groupBoxTopMargin).
constexpr int fusionGroupBoxTopMargin = 3;

} // namespace

DeferredIconStyle::DeferredIconStyle(QStyle* base, const QString& qtVersion)
    : QProxyStyle(base), copiedFusionGroupBox_(copiesFusionGroupBoxOf(qtVersion))
{
}

void DeferredIconStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget) const
{
    const bool fusionFrame = element == PE_FrameGroupBox && copiedFusionGroupBox_
                             && baseStyle()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) == 0;
    if (fusionFrame && !groupBoxFrameRead_) {
        // Read once, by the built-in PNG reader alone; null when the image is not there.
        groupBoxFrameRead_ = true;
        QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"),
                            QByteArrayLiteral("png"));
        reader.setAutoDetectImageFormat(false);
        groupBoxFrame_ = QPixmap::fromImage(reader.read());
    }
    if (!fusionFrame || groupBoxFrame_.isNull()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // As Fusion places it: below the title, or just below the top edge of a box with neither
    // a title nor a check box.
    int topMargin = fusionGroupBoxTopMargin;
    const auto* box = qobject_cast<const QGroupBox*>(widget);
    if (!box || box->isCheckable() || !box->title().isEmpty())
        topMargin += qMax(pixelMetric(PM_ExclusiveIndicatorHeight), option->fontMetrics.height());
    qDrawBorderPixmap(painter, option->rect.adjusted(0, topMargin, 0, 0), QMargins(6, 6, 6, 6), groupBoxFrame_);
}

QIcon DeferredIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                      const QWidget* widget) const
{
    if (standardIcon != SP_ToolBarHorizontalExtensionButton && standardIcon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    // The option is not kept: the extension icons do not depend on it.
    QPointer<QWidget> target(const_cast<QWidget*>(widget));
    QPointer<DeferredIconStyle> self(const_cast<DeferredIconStyle*>(this));
    return QIcon(new DeferredIconEngine([self, standardIcon, target] {
        if (self)
            return self->QProxyStyle::standardIcon(standardIcon, nullptr, target.data());
        return QApplication::style()->standardIcon(standardIcon, nullptr, target.data());
    }));
}
