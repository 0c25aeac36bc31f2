// Callback of the world's proxy query: reports each broad-phase proxy whose box overlaps the
// query box, with its fixture and child index, rather than only the fixture.
#ifndef TOLVA_B2_QUERY_PROXY_H
#define TOLVA_B2_QUERY_PROXY_H

#include "box2d/b2_api.h"

struct b2FixtureProxy;

class B2_API b2QueryProxyCallback
{
public:
    virtual ~b2QueryProxyCallback() {}

    // Return false to end the query.
    virtual bool ReportProxy(b2FixtureProxy* proxy) = 0;
};

#endif
