// The game binary. So far it only starts and exits.
int main()
{
    return 0;
}
