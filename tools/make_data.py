#!/usr/bin/env python3
"""Regenerate the input tables in data/ from published figures.

Every number written to data/ is computed here from the figures below; each
figure carries its source (the S-numbers refer to the source list at the end
of data/README.md) and its kind:
  F  a published figure, as found in the source
  D  derived from published figures (the arithmetic is in the code)
  A  an assumption: no public figure was found, the value is reasoned

Usage, from the repository root:
  python3 tools/make_data.py            rewrite every file in data/
  python3 tools/make_data.py --check    rebuild in memory, compare with data/,
                                        verify the invariants; exit 1 on a difference
  python3 tools/make_data.py --summary  print the derived figures (populations,
                                        fitted shedding parameters, ...)

Standard library only. The output is deterministic: running the script twice
gives byte-identical files.
"""

import math
import os
import sys

DATA_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")

MICRO = 1_000_000  # reals are written with six decimals


# ---------------------------------------------------------------------------
# Formatting helpers
# ---------------------------------------------------------------------------

def real(x):
    """A real as plain fixed-point text with six decimals (readable by %f)."""
    s = "%.6f" % x
    return "0.000000" if s == "-0.000000" else s


def micro(units):
    """An integer number of millionths as fixed-point text."""
    assert units >= 0
    return "%d.%06d" % divmod(units, MICRO)


def half_up(x):
    """Round to the nearest integer, halves away from zero (x >= 0)."""
    return int(math.floor(x + 0.5))


def largest_remainder(values, total=MICRO):
    """Integers proportional to values that add up to total exactly.

    Each value is scaled so that all add up to total, rounded down, and the
    units still missing go to the largest fractional parts (earliest row first
    on ties). Every result is within one unit of its exact value.
    """
    s = float(sum(values))
    exact = [v / s * total for v in values]
    units = [int(math.floor(e)) for e in exact]
    missing = total - sum(units)
    order = sorted(range(len(values)), key=lambda i: (-(exact[i] - units[i]), i))
    for i in order[:missing]:
        units[i] += 1
    return units


# ---------------------------------------------------------------------------
# 1. Regions and population targets
# ---------------------------------------------------------------------------

# City index 0..3 = region 1..4 of the parameter page.
REGION_NAMES = [
    "Southwest Michigan (the 40 Lower-Peninsula counties outside the other regions)",
    "Northern Lower Peninsula (21 counties)",
    "Upper Peninsula (15 counties)",
    "Southeast Michigan (7 SEMCOG counties)",
]
REGION_SHORT = ["SW", "NLP", "UP", "SE"]

# Scaled population per region: the figures shown to the user on the parameter
# page (Region 1 43,300; 2 5,300; 3 2,200; 4 49,200; about 100,000 in all).
# They agree with the Census 2000 shares of the four regions (S6): SW 43.2 %,
# NLP 5.0 %, SE 48.6 %; the Upper Peninsula's 2.2 % is below its census share
# of 3.2 % (kept, so that the page and the data agree).
SCALED_POPULATION_TARGET = [43_300, 5_300, 2_200, 49_200]

# The unscaled population is the full state, 100 times the scaled one:
# 10.0 million (Census 2010 counted 9,883,640 Michigan residents, S13/S15).
UNSCALED_FACTOR = 100
UNSCALED_POPULATION_TARGET = [p * UNSCALED_FACTOR for p in SCALED_POPULATION_TARGET]

MICHIGAN_POPULATION_2010 = 9_883_640  # F, S13, S15

# Census 2000 employment rate (employed aged 20-64 / population 19-64), by
# region and for the state: D, S6 (Census 2000 SF3 PCT35 by tract).
EMPLOYMENT_RATE_2000 = [0.738, 0.701, 0.673, 0.723]
EMPLOYMENT_RATE_2000_STATE = 0.727


# ---------------------------------------------------------------------------
# 2. households.txt
# ---------------------------------------------------------------------------

# Household compositions (adults aged 22+, children aged 0-21) and their share
# of US households, Census 2000 PUMS 1 % as encoded in FluTE's household
# generator (S6), collapsed to nine compositions (D):
#   3 adults / 0 children stands for 3-5 adults without children,
#   1 adult  / 1 child    includes a lone child,
#   1 adult  / 2 children stands for 1 adult with 2-5 children (mean 2.4),
#   2 adults / 3 children stands for 2 adults with 3-5 children (mean 3.3),
#   3 adults / 2 children stands for 3-5 adults with 1-4 children.
HOUSEHOLD_COMPOSITIONS = [  # (adults, children, US 2000 share)
    (1, 0, 0.2601),
    (2, 0, 0.2988),
    (3, 0, 0.0604),
    (1, 1, 0.0300),
    (1, 2, 0.0273),
    (2, 1, 0.0946),
    (2, 2, 0.1119),
    (2, 3, 0.0686),
    (3, 2, 0.0483),
]
# One-person households in Michigan, Census 2010: 27.88 % (F, S9). The US
# one-person share is replaced by it and the other eight rows are scaled by a
# common factor so that the shares still add up to 1 (D).
MI_ONE_PERSON_SHARE_2010 = 0.2788
MI_AVERAGE_HOUSEHOLD_SIZE_2010 = 2.49  # F, S9 (cross-check only)


def household_shares():
    us_one = HOUSEHOLD_COMPOSITIONS[0][2]
    us_total = sum(c[2] for c in HOUSEHOLD_COMPOSITIONS)
    rest = (1.0 - MI_ONE_PERSON_SHARE_2010) / (us_total - us_one)
    shares = [MI_ONE_PERSON_SHARE_2010] + [c[2] * rest for c in HOUSEHOLD_COMPOSITIONS[1:]]
    return largest_remainder(shares)


def household_rows():
    """Rows 0..9 of (adults, children, cumulative in millionths)."""
    rows = [(0, 0, 0)]  # row 0: lower bound of the first composition only
    cum = 0
    for (a, c, _), units in zip(HOUSEHOLD_COMPOSITIONS, household_shares()):
        cum += units
        rows.append((a, c, cum))
    assert cum == MICRO
    return rows


def mean_household_size():
    """Expected persons per household, from the cumulative column as written."""
    rows = household_rows()
    return sum((rows[k][0] + rows[k][1]) * (rows[k][2] - rows[k - 1][2])
               for k in range(1, 10)) / MICRO


def children_share_of_people():
    rows = household_rows()
    kids = sum(rows[k][1] * (rows[k][2] - rows[k - 1][2]) for k in range(1, 10)) / MICRO
    return kids / mean_household_size()


def make_households():
    return "".join("%d %d %s\n" % (a, c, micro(cum)) for a, c, cum in household_rows())


# ---------------------------------------------------------------------------
# 3. age_child.txt and age_adult.txt
# ---------------------------------------------------------------------------

# Michigan population by five-year age group, per cent of all residents:
# F, S11 (US Census state age pyramid, recent ACS year, as compiled in Covasim).
MI_AGE_PYRAMID = [  # (lowest age, highest age, per cent)
    (0, 4, 5.7), (5, 9, 5.9), (10, 14, 6.2), (15, 19, 6.6), (20, 24, 6.9),
    (25, 29, 6.9), (30, 34, 6.0), (35, 39, 6.0), (40, 44, 5.6), (45, 49, 6.3),
    (50, 54, 6.6), (55, 59, 7.0), (60, 64, 7.0), (65, 69, 5.7), (70, 74, 4.4),
    (75, 79, 3.1), (80, 84, 2.0), (85, 200, 2.0),
]


def pyramid_share(lo, hi):
    """Per cent of residents aged lo..hi-1, single years taken as equal
    within a five-year group (D). Not used above 85."""
    total = 0.0
    for a, b, pct in MI_AGE_PYRAMID:
        width = b - a + 1
        overlap = max(0, min(hi, b + 1) - max(lo, a))
        if overlap:
            assert a < 85, "the open 85+ group cannot be split by single years"
            total += pct * overlap / width
    return total


# Child age bands (ageBound rows 0..5) and the school type (workplace type) of
# each band. The band edges follow Michigan's usual school organisation:
# 0-4 child care / preschool, 5-10 elementary (kindergarten to grade 5),
# 11-13 middle school (grades 6-8), 14-17 high school (grades 9-12),
# 18-21 college / university.
CHILD_AGE_BOUNDS = [0, 5, 11, 14, 18, 22]
CHILD_SCHOOL_TYPES = [0, 1, 2, 3, 4, 5]  # row 0's value is not used


def child_rows():
    shares = [pyramid_share(CHILD_AGE_BOUNDS[k - 1], CHILD_AGE_BOUNDS[k]) for k in range(1, 6)]
    units = largest_remainder(shares)
    rows = [(CHILD_AGE_BOUNDS[0], 0, CHILD_SCHOOL_TYPES[0])]
    cum = 0
    for k in range(1, 6):
        cum += units[k - 1]
        rows.append((CHILD_AGE_BOUNDS[k], cum, CHILD_SCHOOL_TYPES[k]))
    assert cum == MICRO
    return rows


def make_age_child():
    return "".join("%d %s %d\n" % (b, micro(cum), t) for b, cum, t in child_rows())


# Adult age bands: 22-29, 30-64, 65-89 (upper bounds excluded). 30 and 65
# match the 18-29 / 30-64 / 65+ bands of the vaccination likelihoods; the top
# bound 90 is an assumption (A): a uniform age in 65..89 has mean 77, close to
# the mean age of Michigan's residents aged 65 and over.
ADULT_AGE_BOUNDS = [22, 30, 65, 90]
# 65 and over: 13.8 % of Michigan residents, Census 2010 (F, S13).
MI_SHARE_65_PLUS_2010 = 0.138
# Adults aged 22 and over: about 70 % of residents (A; Census Bureau estimate
# for 1 July 1997 puts residents aged 21+ at 6,819,289 of 9,785,450 = 69.7 %, S12).
MI_SHARE_22_PLUS = 0.70


def adult_rows():
    oldest = MI_SHARE_65_PLUS_2010 / MI_SHARE_22_PLUS          # share of adults 65+
    young = pyramid_share(22, 30)                               # 22-29, S11
    middle = pyramid_share(30, 65)                              # 30-64, S11
    first = (1.0 - oldest) * young / (young + middle)           # 22-29 share of adults
    cum1 = half_up(first * MICRO)
    cum2 = half_up((1.0 - oldest) * MICRO)
    return [(ADULT_AGE_BOUNDS[0], 0), (ADULT_AGE_BOUNDS[1], cum1),
            (ADULT_AGE_BOUNDS[2], cum2), (ADULT_AGE_BOUNDS[3], MICRO)]


def make_age_adult():
    return "".join("%d %s\n" % (b, micro(cum)) for b, cum in adult_rows())


# ---------------------------------------------------------------------------
# 4. Shedding profiles
# ---------------------------------------------------------------------------

# Volunteer challenge studies (Carrat et al. 2008, S1): shedding rises sharply
# 0.5-1 day after inoculation, peaks consistently on day 2 and lasts 4.80 days
# on average (95 % CI 4.31-5.29). No daily parameters of fitted curves were
# found, so each profile is a two-parameter distribution of the time since
# infection whose mode is put at the published peak and whose 95th percentile
# near the end of shedding (A, D):
SHEDDING_TARGETS = [  # (file, family, mode in days, 95th percentile in days)
    ("gamma1.txt", "gamma", 2.0, 5.0),      # symptomatic, H1N1 setting: peak day 2 (S1)
    ("lognorm1.txt", "lognormal", 2.0, 5.0),
    ("weib1.txt", "weibull", 2.0, 5.0),
    ("gamma2.txt", "gamma", 1.5, 4.0),      # asymptomatic: earlier, shorter (A; S3)
    ("lognorm2.txt", "lognormal", 1.5, 4.0),
    ("weib2.txt", "weibull", 1.5, 4.0),
    ("h3n2.txt", "gamma", 2.0, 5.5),        # H3N2: same peak, longer tail (A; S1)
]
P95 = 0.95
Z95 = 1.6448536269514722  # standard normal 95th percentile


def gamma_p(a, x):
    """Regularised lower incomplete gamma function P(a, x)."""
    if x <= 0.0:
        return 0.0
    gln = math.lgamma(a)
    if x < a + 1.0:  # series
        ap, term, total = a, 1.0 / a, 1.0 / a
        for _ in range(10_000):
            ap += 1.0
            term *= x / ap
            total += term
            if abs(term) < abs(total) * 1e-16:
                break
        return total * math.exp(-x + a * math.log(x) - gln)
    # continued fraction (modified Lentz)
    tiny = 1e-300
    b = x + 1.0 - a
    c = 1.0 / tiny
    d = 1.0 / b
    h = d
    for i in range(1, 10_000):
        an = -i * (i - a)
        b += 2.0
        d = an * d + b
        d = tiny if abs(d) < tiny else d
        c = b + an / c
        c = tiny if abs(c) < tiny else c
        d = 1.0 / d
        delta = d * c
        h *= delta
        if abs(delta - 1.0) < 1e-16:
            break
    return 1.0 - math.exp(-x + a * math.log(x) - gln) * h


def bisect(f, lo, hi, iterations=200):
    """Root of an increasing or decreasing f between lo and hi."""
    flo = f(lo)
    for _ in range(iterations):
        mid = 0.5 * (lo + hi)
        fm = f(mid)
        if (fm < 0) == (flo < 0):
            lo, flo = mid, fm
        else:
            hi = mid
    return 0.5 * (lo + hi)


def fit(family, mode, p95):
    """Parameters with the given mode and 95th percentile, and the CDF."""
    if family == "gamma":
        # mode = (shape - 1) * scale
        def excess(shape):
            return gamma_p(shape, p95 / (mode / (shape - 1.0))) - P95
        shape = bisect(excess, 1.0001, 200.0)
        scale = mode / (shape - 1.0)
        params = {"shape": shape, "scale": scale}
        mean, sd = shape * scale, math.sqrt(shape) * scale
        cdf = lambda t: gamma_p(shape, t / scale)
    elif family == "lognormal":
        # mode = exp(mu - sigma^2), p95 = exp(mu + z sigma)
        # => sigma^2 + z sigma - ln(p95 / mode) = 0
        r = math.log(p95 / mode)
        sigma = (-Z95 + math.sqrt(Z95 * Z95 + 4.0 * r)) / 2.0
        mu = math.log(mode) + sigma * sigma
        params = {"meanlog": mu, "sdlog": sigma}
        mean = math.exp(mu + sigma * sigma / 2.0)
        sd = mean * math.sqrt(math.exp(sigma * sigma) - 1.0)
        cdf = lambda t: 0.0 if t <= 0 else 0.5 * (1.0 + math.erf((math.log(t) - mu) / (sigma * math.sqrt(2.0))))
    elif family == "weibull":
        # mode = scale ((k-1)/k)^(1/k), p95 = scale (-ln 0.05)^(1/k)
        q = -math.log(1.0 - P95)
        def excess(k):
            return (q * k / (k - 1.0)) ** (1.0 / k) - p95 / mode
        k = bisect(excess, 1.0001, 50.0)
        scale = mode / ((k - 1.0) / k) ** (1.0 / k)
        params = {"shape": k, "scale": scale}
        mean = scale * math.gamma(1.0 + 1.0 / k)
        sd = scale * math.sqrt(math.gamma(1.0 + 2.0 / k) - math.gamma(1.0 + 1.0 / k) ** 2)
        cdf = lambda t: 0.0 if t <= 0 else 1.0 - math.exp(-((t / scale) ** k))
    else:
        raise ValueError(family)
    return params, mean, sd, cdf


def shedding_profile(family, mode, p95):
    """Day 0 (0) and days 1..10 in millionths, days 1..10 adding up to 1.

    Illness day 1 takes the time from infection to 1.5 days (the model's day 1
    begins at the first 8 o'clock after infection), day k the time k - 0.5 to
    k + 0.5 days; the mass after 10.5 days is dropped by normalising.
    """
    _, _, _, cdf = fit(family, mode, p95)
    edges = [0.0] + [k + 0.5 for k in range(1, 11)]
    mass = [cdf(edges[i + 1]) - cdf(edges[i]) for i in range(10)]
    return [0] + largest_remainder(mass)


def make_shedding(family, mode, p95):
    return "".join("%d %s\n" % (d, micro(v))
                   for d, v in enumerate(shedding_profile(family, mode, p95)))


# ---------------------------------------------------------------------------
# 5. regions.txt
# ---------------------------------------------------------------------------

# travelRate: daily probability that an infected resident starts a trip (A).
# Americans make about 9 trips of 50 miles or more per person and year
# (NHTS 2001, S23): 9 / 365 = 0.025 a day. FluTE's overnight-trip
# probabilities are 0.0023-0.0053 a day by age (S6). Sick people travel
# less, so a value between the two and nearer the overnight rate is used.
TRAVEL_RATE = [0.01, 0.01, 0.01, 0.01]

# attraction: weight of a region as the destination of a trip starting in
# another region (A). A trip goes to another simulated region with the sum of
# the other regions' weights and leaves every region otherwise (out of state,
# or a long trip inside the home region). 63 % of long-distance trips stay in
# the home state (S23); the weights give 0.45 (from SW) to 0.60 (from UP) for
# trips to another region. The tourist regions NLP and UP are weighted above
# their population share.
ATTRACTION = [0.25, 0.15, 0.10, 0.20]

# Outside visitors, unscaled: visitor draws per day (A). Michigan has about
# 1,740 traveller-accommodation establishments (D, S21: 176 per million
# residents x 9.88 million), 92.5 rooms each (D, S21) and 56 % occupancy
# (F, S21, Jan-Jul 2012): about 90,000 occupied rooms, 180,000 guests at two
# per room; one third from outside the state gives 60,000 a day, split
# towards the tourist regions.
VISITORS_UNSCALED = [20_000, 12_000, 6_000, 22_000]


def households_for(target):
    return half_up(target / mean_household_size())


def region_rows():
    rows = []
    for i in range(4):
        rows.append((TRAVEL_RATE[i], ATTRACTION[i],
                     households_for(SCALED_POPULATION_TARGET[i]),
                     households_for(UNSCALED_POPULATION_TARGET[i]),
                     VISITORS_UNSCALED[i],
                     half_up(VISITORS_UNSCALED[i] / UNSCALED_FACTOR)))
    return rows


def make_regions():
    # Column order: travelRate attraction householdsScaled householdsUnscaled
    # visitorsUnscaled visitorsScaled.
    return "".join("%s %s %d %d %d %d\n" % (real(t), real(a), hs, hu, vu, vs)
                   for t, a, hs, hu, vu, vs in region_rows())


# ---------------------------------------------------------------------------
# 6. Workplace files
# ---------------------------------------------------------------------------

# Workplace types 0..13 (record r of a file describes type r - 1).
#   (name, statewide count of places, jobs in thousands, weekday errand share,
#    weekend errand share, contacts per visit)
WORKPLACE_TYPES = [
    # 0: no real workplace; holds the adults who do not go to work. One per
    #    region; never an errand destination; its contact count is never used.
    ("no workplace (adults not working)", None, None, 0.00, 0.00, 0),
    # 1: child care / preschool, ages 0-4. Count D/A: 34 % of children aged
    #    0-4 have school or child-care contacts on a weekday (S8, POLYMOD);
    #    about 563,000 Michigan children aged 0-4 (S11) -> 191,000 children
    #    at about 60 per centre (A). Jobs 30 k (A). Contacts: median 5
    #    school/care contacts of 0-4-year-olds who attend (S8).
    ("child care / preschool", 3_200, 30, 0.00, 0.00, 5),
    # 2-4: public schools, Common Core of Data (S18): 2003-04 2,115
    #    elementary, 646 middle, 675 high schools, scaled to the 3,550 public
    #    schools of 2012 (S19) (D). Jobs (A) from 86,997 public-school teachers
    #    in 2012 (S19) plus other staff. Contacts: POLYMOD median school
    #    contacts per weekday, ages 5-10: 5; 11-13: 9; 14-17: 9 (S8).
    ("elementary school", 2_000, 90, 0.00, 0.00, 5),
    ("middle school", 600, 35, 0.00, 0.00, 9),
    ("high school", 650, 50, 0.00, 0.00, 9),
    # 5: college / university: about 15 public universities, 28 community
    #    colleges and 50 private colleges (A). Jobs 100 k (A). Contacts:
    #    median 8 of attending 18-21-year-olds (S8). A few weekday errands
    #    (libraries, events) (A).
    ("college / university", 95, 100, 0.02, 0.00, 8),
    # 6: retail trade, employer establishments NAICS 44-45, 1997 Economic
    #    Census (F, S17). Jobs 430 k: about 60 % of 714.8 k in trade,
    #    transport and utilities, Dec 2011 (S16) (A).
    ("retail trade", 39_564, 430, 0.40, 0.40, 3),
    # 7: food services and drinking places: accommodation and food services
    #    18,958 (F, S17) minus about 1,740 lodging places (D). Jobs 318 k (A,
    #    from leisure and hospitality, S16).
    ("food services and drinking places", 17_200, 318, 0.25, 0.30, 3),
    # 8: after-school places: every child aged 3-22 spends 16-19 h there on
    #    weekdays, so the count stands for all after-school gathering places:
    #    about one per elementary and middle school (A; S20). Jobs 10 k (A).
    #    Contacts: children's leisure and other contacts, 3.6-5.1 per weekday (S8).
    ("after-school places", 2_600, 10, 0.00, 0.00, 4),
    # 9: health care and social assistance, NAICS 62 (F, S17). Jobs 500 k (A).
    ("health care and social assistance", 18_943, 500, 0.08, 0.02, 4),
    # 10: goods-producing: construction 25,399, manufacturing 16,045, mining
    #    445, utilities 385 (F, S17). Jobs 637.7 k = mining and logging 7.5 +
    #    construction 125.5 + manufacturing 504.7 (F, S16, Dec 2011).
    #    Contacts: median 5 work contacts of workers 18-64 (S8).
    ("goods-producing", 42_274, 637.7, 0.00, 0.00, 5),
    # 11: offices: wholesale 13,936, transport 4,733, information 3,273,
    #    finance 12,249, real estate 8,302, professional services 18,614,
    #    administrative services 9,087 (F, S17). Jobs 1,480 k (A: the rest of
    #    trade/transport, information, financial, professional and business
    #    services and government).
    ("offices", 70_194, 1480, 0.07, 0.03, 5),
    # 12: lodging (hotels, motels): 176 traveller-accommodation places per
    #    million US residents (2002 Economic Census, S21) x 9.88 million (D).
    #    Jobs 30 k (A). Contacts 3, as at home: travellers and visitors spend
    #    the night there.
    ("lodging", 1_740, 30, 0.00, 0.00, 3),
    # 13: other services, arts/entertainment/recreation, private education:
    #    14,705 + 2,693 + 995 (F, S17); includes religious and civic
    #    organisations, hence a larger weekend errand share. Jobs 203 k (A).
    ("other services and recreation", 18_393, 203, 0.18, 0.25, 3),
]

# Share of adults aged 22+ who work (D/A): Michigan resident employment
# 4,214.3 k in Dec 2011 (F, S16) minus about 340 k employed people under 22
# (A), over the adults aged 22+ (Census 2010 population, S13, times the
# pyramid's share aged 22+, S11).
MI_EMPLOYED_DEC_2011 = 4_214_300
EMPLOYED_UNDER_22 = 340_000


def employed_share_state():
    adults = MICHIGAN_POPULATION_2010 * (1.0 - pyramid_share(0, 22) / 100.0)
    return (MI_EMPLOYED_DEC_2011 - EMPLOYED_UNDER_22) / adults


def employed_share(region):
    """The state share scaled by the region's Census 2000 employment rate
    relative to the state's (D)."""
    return employed_share_state() * EMPLOYMENT_RATE_2000[region] / EMPLOYMENT_RATE_2000_STATE


def region_population_share(region):
    return SCALED_POPULATION_TARGET[region] / sum(SCALED_POPULATION_TARGET)


def workplace_counts(region):
    """(unscaled, scaled) place counts of types 0..13 in a region."""
    unscaled, scaled = [], []
    for t, (_, statewide, _, _, _, _) in enumerate(WORKPLACE_TYPES):
        if statewide is None:
            unscaled.append(1)
            scaled.append(1)
            continue
        u = max(1, half_up(statewide * region_population_share(region)))
        unscaled.append(u)
        # at least one place of every type in every region, so that each
        # school type exists everywhere
        scaled.append(max(1, half_up(u / UNSCALED_FACTOR)))
    return unscaled, scaled


def work_shares(region):
    """workShare of types 0..13 in millionths, adding up to 1 exactly."""
    jobs_total = sum(w[2] for w in WORKPLACE_TYPES if w[2] is not None)
    working = employed_share(region)
    shares = [0]
    for _, _, jobs, _, _, _ in WORKPLACE_TYPES[1:]:
        shares.append(half_up(jobs / jobs_total * working * MICRO))
    shares[0] = MICRO - sum(shares[1:])  # type 0: the adults who do not work
    return shares


def errand_shares(column):
    units = [half_up(w[column] * MICRO) for w in WORKPLACE_TYPES]
    assert sum(units) == MICRO, "errand shares must add up to 1"
    return units


def workplace_file(region, scaled):
    unscaled_counts, scaled_counts = workplace_counts(region)
    counts = scaled_counts if scaled else unscaled_counts
    work = work_shares(region)
    weekday = errand_shares(3)
    weekend = errand_shares(4)
    zero = real(0.0)
    # record 0: read but creates no workplace
    lines = ["0 0 %s %s %s %s 0 0 %s %s %s %s\n" % ((zero,) * 8)]
    for t in range(14):
        contacts = WORKPLACE_TYPES[t][5]
        lines.append("%d %d %s %s %s %s %d %d %s %s %s %s\n" % (
            t + 1, counts[t], micro(work[t]), micro(weekday[t]), micro(weekend[t]),
            zero, contacts, 0, zero, zero, zero, zero))
    return "".join(lines)


def workplace_file_name(region, scaled):
    return "workplaces_MI_region%d_%s_Jan14.txt" % (region + 1, "scaled" if scaled else "unscaled")


# ---------------------------------------------------------------------------
# 7. zipcode.txt (kept by the program, not used by the model)
# ---------------------------------------------------------------------------

# Eleven Kalamazoo County ZIP codes with their population, ACS 2019-2023
# 5-year estimates (F, S24). They receive 60 % of the weight in proportion to
# population (A).
ZIP_POPULATION = {
    49001: 22_095, 49002: 18_786, 49006: 26_455, 49007: 10_762, 49008: 16_186,
    49024: 28_552, 49048: 25_432, 49074: 149, 49087: 6_126, 49088: 3_648,
    49097: 10_326,
}
ZIP_POPULATION_WEIGHT = 0.6
# 47 further real ZIP codes of south-west Michigan share the remaining 40 %
# equally (A): the other Kalamazoo County codes (S24) and codes of the
# neighbouring counties.
ZIP_OTHER = [
    # Kalamazoo County, other codes (S24; several are PO-box codes)
    49003, 49004, 49005, 49009, 49012, 49019, 49034, 49041, 49052, 49053,
    49077, 49081, 49083,
    # Calhoun County: Battle Creek, Springfield, Marshall, Albion, Athens, Tekonsha
    49014, 49015, 49017, 49037, 49068, 49224, 49011, 49092,
    # Allegan County: Allegan, Otsego, Plainwell, Wayland, Martin, Fennville, Saugatuck
    49010, 49078, 49080, 49348, 49070, 49408, 49453,
    # Van Buren County: Paw Paw, Lawton, Mattawan, South Haven, Bangor,
    # Decatur, Gobles, Hartford, Lawrence
    49079, 49065, 49071, 49090, 49013, 49045, 49055, 49057, 49064,
    # St. Joseph County: Three Rivers, Sturgis, Centreville, Constantine, Mendon, Colon
    49093, 49091, 49032, 49042, 49072, 49040,
    # Barry County: Hastings, Delton, Middleville, Nashville
    49058, 49046, 49333, 49073,
]


def zip_rows():
    codes = sorted(ZIP_POPULATION)
    pop_total = sum(ZIP_POPULATION.values())
    weights = {z: ZIP_POPULATION[z] / pop_total * ZIP_POPULATION_WEIGHT for z in codes}
    for z in ZIP_OTHER:
        weights[z] = (1.0 - ZIP_POPULATION_WEIGHT) / len(ZIP_OTHER)
    order = sorted(weights)
    units = largest_remainder([weights[z] for z in order])
    return list(zip(order, units))


def make_zipcode():
    return "".join("%d %s\n" % (z, micro(u)) for z, u in zip_rows())


# ---------------------------------------------------------------------------
# 8. constants.txt
# ---------------------------------------------------------------------------

CONSTANTS = [
    ("seed", "%d", 46780615),
    ("days", "%d", 125),
    # Biggerstaff et al. 2014 (S5): median R 1.80 for the 1918 pandemic
    # (and for 1968); 1.28 for seasonal influenza, rounded to 1.3.
    ("reproductionNumberP", "%.1f", 1.8),
    ("reproductionNumberS", "%.1f", 1.3),
    # 30 initial infections of each virus, as in the Michigan results shown
    # by the program; enough that neither virus dies out by chance.
    ("initialInfectedP", "%d", 30),
    ("initialInfectedS", "%d", 30),
    # Asymptomatic infections half as infectious as symptomatic ones: the
    # convention of FluTE (S6) and FRED (S7).
    ("asymptomaticInfectiousness", "%.1f", 0.5),
    # Location modifiers: 1 = contacts at work and on errands count as much
    # as contacts at home (baseline).
    ("homeModifier", "%.1f", 1.0),
    ("workplaceModifier", "%.1f", 1.0),
    ("errandModifier", "%.1f", 1.0),
    # Co- and re-infection factors (A): no published estimate of how a
    # current or past infection with the other virus changes onward
    # transmission was found; 1 = no effect. Spare factors are read, unused.
    ("coinfectionFactorP", "%.1f", 1.0),
    ("reinfectionFactorP", "%.1f", 1.0),
    ("spareFactorP", "%.1f", 1.0),
    ("coinfectionFactorS", "%.1f", 1.0),
    ("reinfectionFactorS", "%.1f", 1.0),
    ("spareFactorS", "%.1f", 1.0),
    # Interventions off in the baseline.
    ("absenteeismMode", "%d", 0),
    ("vaccinateP", "%d", 0),
    ("vaccinateS", "%d", 0),
    ("useAntivirals", "%d", 0),
    ("threadCount", "%d", 0),   # 0: the threading runtime chooses
    ("cityCount", "%d", 4),
    ("runCount", "%d", 1),
    ("scaledPopulation", "%d", 1),
    ("visitorsEnabled", "%d", 1),
    ("travelEnabled", "%d", 1),
]


def make_constants():
    return "".join((fmt % value) + "\n" for _, fmt, value in CONSTANTS)


# ---------------------------------------------------------------------------
# Assembly, checks and summary
# ---------------------------------------------------------------------------

def build():
    files = {
        "constants.txt": make_constants(),
        "households.txt": make_households(),
        "age_child.txt": make_age_child(),
        "age_adult.txt": make_age_adult(),
        "zipcode.txt": make_zipcode(),
        "regions.txt": make_regions(),
    }
    for name, family, mode, p95 in SHEDDING_TARGETS:
        files[name] = make_shedding(family, mode, p95)
    for region in range(4):
        for scaled in (True, False):
            files[workplace_file_name(region, scaled)] = workplace_file(region, scaled)
    return files


def parse(text):
    return [line.split() for line in text.splitlines()]


def is_plain_int(s):
    return s.lstrip("-").isdigit()


def is_plain_real(s):
    head, dot, tail = s.lstrip("-").partition(".")
    return head.isdigit() and (dot == "" or tail.isdigit())


def verify(files):
    """Invariants the model relies on; returns a list of problems."""
    problems = []

    def need(cond, what):
        if not cond:
            problems.append(what)

    def cols(name, n_rows, kinds):
        rows = parse(files[name])
        need(len(rows) == n_rows, "%s: %d rows, expected %d" % (name, len(rows), n_rows))
        for i, row in enumerate(rows):
            need(len(row) == len(kinds), "%s row %d: %d values" % (name, i, len(row)))
            for v, k in zip(row, kinds):
                ok = is_plain_int(v) if k == "i" else is_plain_real(v)
                need(ok, "%s row %d: %r is not a plain %s" % (name, i, v, "int" if k == "i" else "real"))
        return rows

    c = parse(files["constants.txt"])
    flat = [v for row in c for v in row]
    need(len(flat) == 26, "constants.txt: %d values" % len(flat))

    h = cols("households.txt", 10, "iir")
    cum = [float(r[2]) for r in h]
    need(cum[0] <= 0.0 and cum[-1] >= 1.0, "households.txt: cumulative must run from 0 to 1")
    need(all(b >= a for a, b in zip(cum, cum[1:])), "households.txt: cumulative decreases")

    ch = cols("age_child.txt", 6, "iri")
    bounds = [int(r[0]) for r in ch]
    cum = [float(r[1]) for r in ch]
    need(bounds[0] == 0 and bounds[-1] == 22, "age_child.txt: bands must cover 0-21")
    need(all(b > a for a, b in zip(bounds, bounds[1:])), "age_child.txt: bounds not increasing")
    need(cum[0] <= 0.0 and cum[-1] >= 1.0, "age_child.txt: cumulative must run from 0 to 1")
    need(all(b >= a for a, b in zip(cum, cum[1:])), "age_child.txt: cumulative decreases")
    need(all(0 <= int(r[2]) <= 13 for r in ch), "age_child.txt: school type out of 0-13")

    ad = cols("age_adult.txt", 4, "ir")
    bounds = [int(r[0]) for r in ad]
    cum = [float(r[1]) for r in ad]
    need(22 < bounds[1] < bounds[2] < bounds[3], "age_adult.txt: bounds")
    need(0.0 <= cum[1] <= cum[2] <= 1.0, "age_adult.txt: cumulative")

    z = cols("zipcode.txt", 58, "ir")
    need(sum(int(round(float(r[1]) * MICRO)) for r in z) == MICRO, "zipcode.txt: shares do not add up to 1")
    need(len(set(r[0] for r in z)) == 58, "zipcode.txt: duplicate codes")

    rg = cols("regions.txt", 4, "rriiii")
    for i in range(4):
        others = sum(float(rg[j][1]) for j in range(4) if j != i)
        need(others < 1.0, "regions.txt: attractions seen from region %d add up to 1 or more" % (i + 1))

    for name, _, _, _ in SHEDDING_TARGETS:
        s = cols(name, 11, "ir")
        need([int(r[0]) for r in s] == list(range(11)), "%s: days must be 0-10" % name)
        need(sum(int(round(float(r[1]) * MICRO)) for r in s[1:]) == MICRO, "%s: days 1-10 do not add up to 1" % name)
        need(all(float(r[1]) >= 0.0 for r in s), "%s: negative value" % name)

    for region in range(4):
        counts = {}
        for scaled in (True, False):
            name = workplace_file_name(region, scaled)
            w = cols(name, 15, "iirrrriirrrr")
            need(int(w[0][1]) == 0, "%s: record 0 must have count 0" % name)
            need(int(w[1][1]) == 1, "%s: exactly one place of type 0" % name)
            for col, label in ((2, "workShare"), (3, "weekday errand share"), (4, "weekend errand share")):
                total = sum(int(round(float(r[col]) * MICRO)) for r in w[1:])
                need(total == MICRO, "%s: %s adds up to %s" % (name, label, micro(total)))
            need(float(w[1][3]) == 0.0 and float(w[1][4]) == 0.0, "%s: errands to type 0" % name)
            need(all(int(r[1]) >= 1 for r in w[1:]), "%s: a type without places" % name)
            for t in set(int(r[2]) for r in ch[1:]):
                need(int(w[t + 1][1]) >= 1, "%s: no school of type %d" % (name, t))
            counts[scaled] = [int(r[1]) for r in w]
        for t in range(2, 15):
            u, s = counts[False][t], counts[True][t]
            need(s == max(1, half_up(u / UNSCALED_FACTOR)), "region %d record %d: scaled count is not unscaled/100" % (region + 1, t))
    return problems


def summary():
    out = []
    p = out.append
    rows = household_rows()
    mean = mean_household_size()
    p("Household compositions (share of households):")
    for k in range(1, 10):
        p("  %d adults %d children  %s" % (rows[k][0], rows[k][1], micro(rows[k][2] - rows[k - 1][2])))
    p("Mean household size %.4f (Census 2010: %.2f); people aged 0-21: %.1f %%"
      % (mean, MI_AVERAGE_HOUSEHOLD_SIZE_2010, 100 * children_share_of_people()))
    p("")
    p("Populations (households x mean size):")
    tot_s = tot_u = 0.0
    for i, (_, _, hs, hu, vu, vs) in enumerate(region_rows()):
        ps, pu = hs * mean, hu * mean
        tot_s += ps
        tot_u += pu
        p("  city %d %-4s scaled %6d households -> %9.0f people; unscaled %8d households -> %11.0f people"
          % (i, REGION_SHORT[i], hs, ps, hu, pu))
    p("  total        scaled %.0f people; unscaled %.0f people" % (tot_s, tot_u))
    p("")
    p("Child age bands (pyramid shares, per cent of residents):")
    for k in range(1, 6):
        p("  %2d-%2d  %.2f %%" % (CHILD_AGE_BOUNDS[k - 1], CHILD_AGE_BOUNDS[k] - 1,
                               pyramid_share(CHILD_AGE_BOUNDS[k - 1], CHILD_AGE_BOUNDS[k])))
    p("  22-29 %.2f %%, 30-64 %.2f %% of residents" % (pyramid_share(22, 30), pyramid_share(30, 65)))
    p("")
    p("Shedding profiles:")
    for name, family, mode, p95 in SHEDDING_TARGETS:
        params, m, sd, cdf = fit(family, mode, p95)
        ps = ", ".join("%s %.3f" % kv for kv in params.items())
        p("  %-13s %-9s %s; mean %.2f d (sd %.2f); mass after 10.5 d %.5f"
          % (name, family, ps, m, sd, 1.0 - cdf(10.5)))
        p("                " + " ".join(micro(v) for v in shedding_profile(family, mode, p95)))
    p("")
    p("Employed share of adults 22+: state %.4f" % employed_share_state())
    for i in range(4):
        p("  city %d %-4s %.4f" % (i, REGION_SHORT[i], employed_share(i)))
    p("")
    p("Workplace counts (unscaled / scaled):")
    for i in range(4):
        u, s = workplace_counts(i)
        p("  city %d %-4s " % (i, REGION_SHORT[i]) + " ".join("%d/%d" % x for x in zip(u, s)))
    return "\n".join(out)


def main(argv):
    files = build()
    problems = verify(files)
    if "--summary" in argv:
        print(summary())
    if problems:
        for pr in problems:
            print("invariant broken: " + pr, file=sys.stderr)
        return 1
    if "--check" in argv:
        differ = []
        for name, text in sorted(files.items()):
            path = os.path.join(DATA_DIR, name)
            try:
                with open(path, "r", newline="") as f:
                    if f.read() != text:
                        differ.append(name)
            except OSError:
                differ.append(name)
        for name in differ:
            print("differs from the generated table: data/" + name, file=sys.stderr)
        if not differ:
            print("data/: %d tables match and pass the checks" % len(files))
        return 1 if differ else 0
    if "--summary" not in argv:
        os.makedirs(DATA_DIR, exist_ok=True)
        for name, text in sorted(files.items()):
            with open(os.path.join(DATA_DIR, name), "w", newline="\n") as f:
                f.write(text)
        print("wrote %d tables to data/" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
