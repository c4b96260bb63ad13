#include "design/Shapes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelvo::Shapes {

namespace {

// One continuous corner as Bézier points, in units of the radius, measured from the corner
// along the edge (a) and into the shape (b); symmetric about the diagonal.
constexpr qreal kSpan = 1.52866483;

struct Corner
{
    QPointF origin; // the rectangle's corner
    QPointF along;  // unit vector along the edge the path arrives on, towards the corner
    QPointF across; // unit vector along the edge the path leaves on, away from the corner
};

void addCorner(QPainterPath &path, const Corner &c, qreal r)
{
    // a: distance back from the corner along the arriving edge; b: distance along the leaving edge.
    const auto p = [&](qreal a, qreal b) {
        return c.origin - c.along * (a * r) + c.across * (b * r);
    };
    path.lineTo(p(kSpan, 0));
    path.cubicTo(p(1.08849323, 0), p(0.86840689, 0), p(0.66993427, 0.06549600));
    path.lineTo(p(0.63149399, 0.07491100));
    path.cubicTo(p(0.37282392, 0.16905899), p(0.16906013, 0.37282401), p(0.07491100, 0.63149399));
    path.lineTo(p(0.06549600, 0.66993427));
    path.cubicTo(p(0, 0.86840689), p(0, 1.08849323), p(0, kSpan));
}

// Box blur of the alpha channel along rows or columns, window 2r+1.
void boxBlur(QImage &img, int r, bool horizontal)
{
    if (r <= 0)
        return;
    const int w = img.width(), h = img.height();
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    std::vector<int> src(len);
    for (int line = 0; line < lines; ++line) {
        auto px = [&](int i) -> QRgb * {
            return horizontal ? reinterpret_cast<QRgb *>(img.scanLine(line)) + i
                              : reinterpret_cast<QRgb *>(img.scanLine(i)) + line;
        };
        for (int i = 0; i < len; ++i)
            src[i] = qAlpha(*px(i));
        int sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += src[std::clamp(i, 0, len - 1)];
        const int window = 2 * r + 1;
        for (int i = 0; i < len; ++i) {
            const int a = sum / window;
            *px(i) = qRgba(0, 0, 0, a);
            sum += src[std::min(i + r + 1, len - 1)] - src[std::max(i - r, 0)];
        }
    }
}

} // namespace

QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    const qreal shortSide = std::min(rect.width(), rect.height());
    if (radius <= 0) {
        path.addRect(rect);
        return path;
    }
    if (radius * kSpan > shortSide / 2) {
        // Too tight for the smooth corner: plain circular corners, at most a capsule.
        const qreal r = std::min(radius, shortSide / 2);
        path.addRoundedRect(rect, r, r);
        return path;
    }
    const qreal r = radius;
    const QPointF right(1, 0), down(0, 1);
    path.moveTo(rect.left() + kSpan * r, rect.top());
    addCorner(path, {rect.topRight(), right, down}, r);
    addCorner(path, {rect.bottomRight(), down, -right}, r);
    addCorner(path, {rect.bottomLeft(), -right, -down}, r);
    addCorner(path, {rect.topLeft(), -down, right}, r);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF &rect)
{
    QPainterPath path;
    const qreal r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

QImage softShadow(const QPainterPath &shape, const QColor &color, qreal blurRadius, qreal dpr)
{
    const qreal margin = shadowMargin(blurRadius);
    const QRectF bounds = shape.boundingRect().adjusted(-margin, -margin, margin, margin);
    const QSize pixels(std::max(1, int(std::ceil(bounds.width() * dpr))),
                       std::max(1, int(std::ceil(bounds.height() * dpr))));
    QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.translate(-bounds.topLeft());
        p.fillPath(shape, Qt::black);
    }
    // Three box passes come close to a Gaussian; the blur radius spans about two sigmas.
    const int r = std::max(1, int(std::lround(blurRadius * dpr / 2 * 0.87)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(img, r, true);
        boxBlur(img, r, false);
    }
    // Tint: the blurred alpha times the colour.
    const int ca = color.alpha();
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int a = qAlpha(line[x]) * ca / 255;
            line[x] =
                qRgba(color.red() * a / 255, color.green() * a / 255, color.blue() * a / 255, a);
        }
    }
    img.setDevicePixelRatio(dpr);
    return img;
}

} // namespace kelvo::Shapes
