"""The generators' pseudo-random numbers: a 64-bit splitmix sequence, the same on every
machine and every Python, so that each generator writes the same bytes on every run."""


class Prng:
    MASK = (1 << 64) - 1

    def __init__(self, seed):
        self.state = seed & self.MASK

    def next64(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & self.MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & self.MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & self.MASK
        return z ^ (z >> 31)

    def unit(self):
        return (self.next64() >> 11) / float(1 << 53)

    def below(self, n):
        return self.next64() % n

    def pick(self, items):
        return items[self.below(len(items))]

    def between(self, lo, hi):
        return lo + (hi - lo) * self.unit()

    def poisson(self, mean):
        limit, k, p = 2.718281828459045 ** (-mean), 0, 1.0
        while True:
            p *= self.unit()
            if p <= limit:
                return k
            k += 1
