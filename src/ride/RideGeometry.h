#pragma once

#include <vector>

// Positions on the earth near one route: short distances in metres, and where a position
// falls along the route's line.
namespace RideGeometry {

// Great-circle distance in metres (haversine; metres matter here, not millimetres).
double metresBetween(double lat1, double lon1, double lat2, double lon2);

// The route as a line of points, each with its distance along the route. Positions are
// projected onto a plane at the route's first point, which over a bus route is off by far
// less than a GPS fix.
class Line
{
public:
    struct Vertex
    {
        double lat = 0;
        double lon = 0;
        double distM = 0;
    };
    void setVertices(const std::vector<Vertex> &vertices);
    bool isEmpty() const { return m_points.size() < 2; }

    struct Projection
    {
        double alongM = 0; // distance along the route of the nearest point of the line
        double offM = -1;  // metres from the line (-1: no line)
    };
    // The nearest point among the segments that overlap [fromM, toM] along the route.
    Projection project(double lat, double lon, double fromM, double toM) const;

private:
    struct P
    {
        double x, y, d;
    };
    void toPlane(double lat, double lon, double &x, double &y) const;
    std::vector<P> m_points;
    double m_lat0 = 0, m_lon0 = 0, m_cos0 = 1;
};

} // namespace RideGeometry
