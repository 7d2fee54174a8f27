/*
 * Measures distances on the globe and finds where a position falls along a route. setVertices
 * flattens the route to metres around its first point, and project then works in that plane, so
 * both must use the same origin.
 */
#include "ride/RideGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace RideGeometry {

namespace {
constexpr double EarthRadiusM = 6371008.8;
constexpr double Radian = std::numbers::pi / 180.0;
} // namespace

double metresBetween(double lat1, double lon1, double lat2, double lon2)
{
    const double dLat = (lat2 - lat1) * Radian;
    const double dLon = (lon2 - lon1) * Radian;
    const double a =
        std::sin(dLat / 2) * std::sin(dLat / 2) +
        std::cos(lat1 * Radian) * std::cos(lat2 * Radian) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the root just above 1 for opposite points, where asin would give NaN.
    return 2 * EarthRadiusM * std::asin(std::min(1.0, std::sqrt(a)));
}

void Line::toPlane(double lat, double lon, double &x, double &y) const
{
    // A degree of longitude narrows with latitude: at 60 degrees it is half as wide as at the
    // equator.
    x = (lon - m_lon0) * Radian * EarthRadiusM * m_cos0;
    y = (lat - m_lat0) * Radian * EarthRadiusM;
}

void Line::setVertices(const std::vector<Vertex> &vertices)
{
    m_points.clear();
    if (vertices.empty())
        return;
    // The origin must be set before toPlane is called.
    m_lat0 = vertices.front().lat;
    m_lon0 = vertices.front().lon;
    m_cos0 = std::cos(m_lat0 * Radian);
    m_points.reserve(vertices.size());
    for (const Vertex &v : vertices) {
        P p{};
        toPlane(v.lat, v.lon, p.x, p.y);
        p.d = v.distM;
        m_points.push_back(p);
    }
}

Line::Projection Line::project(double lat, double lon, double fromM, double toM) const
{
    Projection best;
    if (isEmpty())
        return best;
    double x = 0, y = 0;
    toPlane(lat, lon, x, y);
    // The first segment that can overlap the window, found by its end's distance.
    auto it = std::lower_bound(m_points.begin(), m_points.end(), fromM,
                               [](const P &p, double d) { return p.d < d; });
    // Steps back to the start of the segment. With points at 0, 100, 250 and 400 m and fromM 120,
    // the search finds 250 and the loop starts at 100. The distances must not fall.
    std::size_t i = it == m_points.begin() ? 0 : std::size_t(it - m_points.begin()) - 1;
    for (; i + 1 < m_points.size() && m_points[i].d <= toM; ++i) {
        const P &a = m_points[i];
        const P &b = m_points[i + 1];
        const double vx = b.x - a.x, vy = b.y - a.y;
        const double len2 = vx * vx + vy * vy;
        double t = len2 > 0 ? ((x - a.x) * vx + (y - a.y) * vy) / len2 : 0;
        // Keeps the nearest point within the segment.
        t = std::clamp(t, 0.0, 1.0);
        const double px = a.x + t * vx - x, py = a.y + t * vy - y;
        const double off = std::sqrt(px * px + py * py);
        // On a tie the earlier segment stays.
        if (best.offM < 0 || off < best.offM - 1e-9) {
            best.offM = off;
            best.alongM = a.d + t * (b.d - a.d);
        }
    }
    return best;
}

} // namespace RideGeometry
